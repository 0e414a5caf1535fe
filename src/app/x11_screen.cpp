// The X screen's facts any thread may ask: the screen's size, and each
// monitor's work area from the walk of the dock windows and their struts
// (the rule itself is x11::monitor_work_area's).
#include "x11_screen.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/linux/x11_struts.h"

#ifdef NILORA_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace nilora {

#ifdef NILORA_HAVE_XCB
namespace {

// Qt's connection to the X server; none on another platform.
xcb_connection_t* qt_connection() {
  if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  auto* c = x11 ? x11->connection() : nullptr;
  return c && !xcb_connection_has_error(c) ? c : nullptr;
}

// The screen's facts are asked on a connection of their own, one asker at a
// time, whichever thread asks. Qt's connection also carries the windows'
// shared-memory images, whose answers hand over a file descriptor, and xcb
// does not keep such an answer apart from a burst of asks made on the same
// connection by another thread: the answer can come without its descriptor,
// and xcb then closes the connection, which ends the program. xcb answers a
// broken connection with no reply, where Xlib would end the process from
// whichever thread asked; a broken one is made anew at the next ask.
class ScreenConnection {
 public:
  // `ask` runs with the connection held, or not at all when no X server
  // answers; what it answers, or none.
  template <typename T, typename Ask>
  std::optional<T> with(Ask ask) {
    if (!qt_connection()) return std::nullopt;
    std::lock_guard lock(mutex_);
    if (c_ && xcb_connection_has_error(c_)) {
      xcb_disconnect(c_);
      c_ = nullptr;
    }
    if (!c_) {
      xcb_connection_t* fresh = xcb_connect(nullptr, nullptr);
      if (xcb_connection_has_error(fresh)) {
        xcb_disconnect(fresh);
        return std::nullopt;
      }
      c_ = fresh;
    }
    std::optional<T> answer = ask(c_);
    // Nobody reads this connection's events: the only ones are the errors
    // for windows that went away before they were asked about.
    while (xcb_generic_event_t* e = xcb_poll_for_queued_event(c_)) std::free(e);
    return answer;
  }

 private:
  std::mutex mutex_;
  xcb_connection_t* c_ = nullptr;
};

// Never destroyed: an asker may still be on its way out as the process ends.
ScreenConnection& screen_connection() {
  static auto* connection = new ScreenConnection;
  return *connection;
}

xcb_window_t root_of(xcb_connection_t* c) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  return it.rem > 0 ? it.data->root : xcb_window_t{0};
}

// The atoms the screen's facts read, asked of the server once (all in one
// trip); an atom the server could not name stays 0, which no property has.
struct ScreenAtoms {
  xcb_atom_t workarea = 0, strut_partial = 0, strut = 0, client_list = 0;
};

const ScreenAtoms& screen_atoms(xcb_connection_t* c) {
  static const ScreenAtoms atoms = [c] {
    ScreenAtoms out;
    const std::pair<std::string_view, xcb_atom_t*> names[] = {
        {"_NET_WORKAREA", &out.workarea},
        {"_NET_WM_STRUT_PARTIAL", &out.strut_partial},
        {"_NET_WM_STRUT", &out.strut},
        {"_NET_CLIENT_LIST", &out.client_list}};
    xcb_intern_atom_cookie_t cookies[std::size(names)];
    for (size_t i = 0; i < std::size(names); ++i)
      cookies[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(names[i].first.size()), names[i].first.data());
    for (size_t i = 0; i < std::size(names); ++i)
      if (auto* reply = xcb_intern_atom_reply(c, cookies[i], nullptr)) {
        *names[i].second = reply->atom;
        std::free(reply);
      }
    return out;
  }();
  return atoms;
}

xcb_get_property_cookie_t ask_cardinals(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
  return xcb_get_property(c, 0, w, property, XCB_ATOM_CARDINAL, 0, 64);
}

// The values of a 32-bit property of `type`, each read as a `Stored` and
// handed as a `Value`; empty when it is not there (or the window is gone).
template <typename Value, typename Stored>
std::vector<Value> values_of(xcb_connection_t* c, xcb_get_property_cookie_t cookie, xcb_atom_t type) {
  std::vector<Value> out;
  if (auto* reply = xcb_get_property_reply(c, cookie, nullptr)) {
    if (reply->type == type && reply->format == 32) {
      const auto* values = static_cast<const Stored*>(xcb_get_property_value(reply));
      out.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
  }
  return out;
}

// The values of a CARDINAL property asked with ask_cardinals, as Xlib hands
// them (signed).
std::vector<long> cardinals(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
  return values_of<long, int32_t>(c, cookie, XCB_ATOM_CARDINAL);
}

// The windows a WINDOW property lists (_NET_CLIENT_LIST).
std::vector<xcb_window_t> windows_listed(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
  return values_of<xcb_window_t, xcb_window_t>(c, cookie, XCB_ATOM_WINDOW);
}

std::vector<xcb_window_t> children(xcb_connection_t* c, xcb_query_tree_cookie_t cookie) {
  std::vector<xcb_window_t> out;
  if (auto* reply = xcb_query_tree_reply(c, cookie, nullptr)) {
    const xcb_window_t* kids = xcb_query_tree_children(reply);
    out.assign(kids, kids + xcb_query_tree_children_length(reply));
    std::free(reply);
  }
  return out;
}

template <typename Ours>
std::optional<Rect> work_area_on(xcb_connection_t* c, const Rect& monitor, Ours ours, std::vector<unsigned long>* docks) {
  const xcb_window_t root = root_of(c);
  const ScreenAtoms& atom = screen_atoms(c);
  // Every ask of a round goes out before the first answer is waited for:
  // the walk costs a few trips to the X server, not a few per window.
  const auto published = ask_cardinals(c, root, atom.workarea);
  const auto geometry = xcb_get_geometry(c, root);
  const auto tree = xcb_query_tree(c, root);
  // Up to 4096 windows.
  const auto clients = xcb_get_property(c, 0, root, atom.client_list, XCB_ATOM_WINDOW, 0, 4096);
  const std::optional<Rect> published_area = x11::published_work_area(cardinals(c, published));
  auto* root_geometry = xcb_get_geometry_reply(c, geometry, nullptr);
  if (!root_geometry) {
    xcb_discard_reply(c, tree.sequence);
    xcb_discard_reply(c, clients.sequence);
    return std::nullopt;
  }
  const int32_t root_width = root_geometry->width, root_height = root_geometry->height;
  std::free(root_geometry);
  // A dock is a top-level window or, once its window manager has put it into
  // a frame of its own, a child of one; and a client the window manager
  // lists wherever its frame holds it (kwin puts a wrapper between the frame
  // and the client). A window that goes away meanwhile answers nothing.
  struct Candidate {
    xcb_window_t window, top;
    xcb_get_property_cookie_t partial, plain;
  };
  std::vector<Candidate> candidates;
  auto ask_struts = [&](xcb_window_t w, xcb_window_t top) {
    candidates.push_back({w, top, ask_cardinals(c, w, atom.strut_partial), ask_cardinals(c, w, atom.strut)});
  };
  std::vector<std::pair<xcb_window_t, xcb_query_tree_cookie_t>> tops;
  for (xcb_window_t top : children(c, tree)) {
    if (ours(top)) continue;
    ask_struts(top, top);
    tops.emplace_back(top, xcb_query_tree(c, top));
  }
  for (auto [top, cookie] : tops)
    for (xcb_window_t child : children(c, cookie))
      if (!ours(child)) ask_struts(child, top);
  std::vector<xcb_window_t> walked;
  for (const Candidate& k : candidates) walked.push_back(k.window);
  std::sort(walked.begin(), walked.end());
  // A listed client is watched itself: its unmap and its strut changes are
  // heard on it.
  for (xcb_window_t client : windows_listed(c, clients))
    if (!ours(client) && !std::binary_search(walked.begin(), walked.end(), client)) ask_struts(client, client);
  struct Dock {
    std::vector<long> values;
    xcb_get_window_attributes_cookie_t attributes;
  };
  std::vector<Dock> found;
  for (const Candidate& k : candidates) {
    auto values = cardinals(c, k.partial);
    auto plain = cardinals(c, k.plain);
    if (values.size() < 12) values = std::move(plain);
    if (values.size() < 4) continue;
    if (docks) {
      docks->push_back(k.window);
      if (k.top != k.window) docks->push_back(k.top);
    }
    found.push_back({std::move(values), xcb_get_window_attributes(c, k.window)});
  }
  std::vector<x11::Strut> struts;
  for (const Dock& d : found) {
    // A dock that its program mapped keeps its room also while the window
    // manager has taken its frame away (i3 does so for a full-screen window
    // and gives it back after): the floor stays where the user sees it. A
    // dock its program unmapped (i3bar's hidden modes) or one the window
    // manager does not manage keeps none.
    auto* a = xcb_get_window_attributes_reply(c, d.attributes, nullptr);
    if (!a) continue;
    const bool counts = a->map_state != XCB_MAP_STATE_UNMAPPED && !a->override_redirect;
    std::free(a);
    if (counts) struts.push_back(x11::strut_from_values(d.values, root_width, root_height));
  }
  // No monitor reaches past the screen: Qt can keep a monitor's former
  // width for a while after the screen shrank (Xvfb's RandR), and the room
  // left must be on the screen.
  Rect m = monitor;
  const int64_t right = std::min<int64_t>(int64_t{m.x} + m.width, root_width);
  const int64_t bottom = std::min<int64_t>(int64_t{m.y} + m.height, root_height);
  if (m.x >= 0 && m.y >= 0 && right > m.x && bottom > m.y) {
    m.width = static_cast<int32_t>(right - m.x);
    m.height = static_cast<int32_t>(bottom - m.y);
  }
  return x11::monitor_work_area(m, root_width, root_height, struts, published_area);
}

}  // namespace
#endif

std::optional<Rect> x11_work_area(const Rect& monitor, std::vector<unsigned long>* docks) {
#ifdef NILORA_HAVE_XCB
  // The program's own windows (Qt's and the web engine's, made on Qt's
  // connection) are never docks.
  xcb_connection_t* qt = qt_connection();
  if (!qt) return std::nullopt;
  const xcb_setup_t* qt_setup = xcb_get_setup(qt);
  auto ours = [base = qt_setup->resource_id_base, mask = qt_setup->resource_id_mask](xcb_window_t w) {
    return (w & ~mask) == base;
  };
  return screen_connection().with<Rect>([&](xcb_connection_t* c) { return work_area_on(c, monitor, ours, docks); });
#else
  (void)monitor;
  (void)docks;
  return std::nullopt;
#endif
}

std::optional<Rect> x11_published_work_area() {
#ifdef NILORA_HAVE_XCB
  return screen_connection().with<Rect>([](xcb_connection_t* c) {
    return x11::published_work_area(cardinals(c, ask_cardinals(c, root_of(c), screen_atoms(c).workarea)));
  });
#else
  return std::nullopt;
#endif
}

std::optional<QSize> x11_screen_size() {
#ifdef NILORA_HAVE_XCB
  return screen_connection().with<QSize>([](xcb_connection_t* c) -> std::optional<QSize> {
    auto* root = xcb_get_geometry_reply(c, xcb_get_geometry(c, root_of(c)), nullptr);
    if (!root) return std::nullopt;
    const QSize size(root->width, root->height);
    std::free(root);
    if (size.width() <= 0 || size.height() <= 0) return std::nullopt;
    return size;
  });
#else
  return std::nullopt;
#endif
}
}  // namespace nilora
