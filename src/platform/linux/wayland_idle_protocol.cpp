/*
 * Holds the message tables from which libwayland encodes and decodes both idle protocols. Each
 * interface points to its request and event arrays, and a request that creates an object points
 * on, through its type array, to the new object's interface and the seat's. A message's position
 * in its array is its opcode, so the order must match the constants in the header.
 */
#include "platform/linux/wayland_idle_protocol.h"

#include <wayland-util.h>

// The seat interface of libwayland itself (client and server libraries both
// carry it).
extern "C" const struct wl_interface wl_seat_interface;

namespace nilora::wayland_idle {

namespace {

// One entry per argument of the signature: for "nuo" the new object, the number (which has no
// interface) and the seat.
const wl_interface* notification_types[] = {&notification_interface, nullptr, &wl_seat_interface};
const wl_interface* kde_timeout_types[] = {&kde_timeout_interface, &wl_seat_interface, nullptr};

const wl_message notifier_requests[] = {
    {"destroy", "", nullptr},
    {"get_idle_notification", "nuo", notification_types},
};
const wl_message notification_requests[] = {{"destroy", "", nullptr}};
const wl_message idle_events[] = {{"idled", "", nullptr}, {"resumed", "", nullptr}};

const wl_message kde_idle_requests[] = {{"get_idle_timeout", "nou", kde_timeout_types}};
const wl_message kde_timeout_requests[] = {{"release", "", nullptr}, {"simulate_user_activity", "", nullptr}};
const wl_message kde_timeout_events[] = {{"idle", "", nullptr}, {"resumed", "", nullptr}};

}  // namespace

// After the name come the version and the request count, and further on the event count; each
// count must equal its array's length.
const wl_interface notifier_interface = {"ext_idle_notifier_v1", 1, 2, notifier_requests, 0, nullptr};
const wl_interface notification_interface = {"ext_idle_notification_v1", 1, 1, notification_requests, 2, idle_events};
const wl_interface kde_idle_interface = {"org_kde_kwin_idle", 1, 1, kde_idle_requests, 0, nullptr};
const wl_interface kde_timeout_interface = {"org_kde_kwin_idle_timeout", 1, 2, kde_timeout_requests, 2,
                                            kde_timeout_events};

}  // namespace nilora::wayland_idle
