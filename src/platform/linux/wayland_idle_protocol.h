#pragma once
// The two Wayland protocols by which a compositor tells a client that the
// user has been idle for a time and when input resumes, described for
// libwayland as their documentation gives their messages:
//
// ext_idle_notifier_v1 (the cross-desktop one)
//   request 0 destroy
//   request 1 get_idle_notification(id: new ext_idle_notification_v1,
//                                    timeout: uint ms, seat: wl_seat)
// ext_idle_notification_v1
//   request 0 destroy; event 0 idled; event 1 resumed
//
// org_kde_kwin_idle (KDE's own)
//   request 0 get_idle_timeout(id: new org_kde_kwin_idle_timeout,
//                              seat: wl_seat, timeout: uint ms)
// org_kde_kwin_idle_timeout
//   request 0 release; request 1 simulate_user_activity;
//   event 0 idle; event 1 resumed
//
// Both the program (a client) and the tests' stand-in compositor (a server)
// use these descriptions.

#include <cstdint>

struct wl_interface;

namespace nilora::wayland_idle {

extern const wl_interface notifier_interface;      // ext_idle_notifier_v1
extern const wl_interface notification_interface;  // ext_idle_notification_v1
extern const wl_interface kde_idle_interface;      // org_kde_kwin_idle
extern const wl_interface kde_timeout_interface;   // org_kde_kwin_idle_timeout

// Opcodes.
inline constexpr uint32_t kNotifierDestroy = 0;
inline constexpr uint32_t kNotifierGetNotification = 1;
inline constexpr uint32_t kNotificationDestroy = 0;
inline constexpr uint32_t kKdeGetTimeout = 0;
inline constexpr uint32_t kKdeTimeoutRelease = 0;
// Events of both notification objects, in the same order.
inline constexpr uint32_t kEventIdle = 0;
inline constexpr uint32_t kEventResumed = 1;

}  // namespace nilora::wayland_idle
