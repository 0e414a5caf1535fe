/*
 * Turns system-wide key combinations into calls of one callback, or refuses them with a reason
 * where the desktop offers no grabs. The factory at the end picks the host from Qt's platform
 * name. On X11, registering maps the key to a keycode, asks the server for the grabs and remembers
 * them; key events then come in through the native event filter, are cleared of repeats and
 * matched against that list. A keyboard change queues one pass that releases the grabs, reads the
 * new map and takes them again. A mutex guards the list, the map and the key state.
 */
#include "global_shortcuts.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/wayland_session.h"
#include "platform/linux/x11_keys.h"

#ifdef NILORA_HAVE_XCB
#include <xcb/xcb.h>
#endif
#ifdef NILORA_HAVE_X11
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
// Xlib names a type the way our error type is named.
#undef Status
#endif

namespace nilora {

namespace {

// Every combination refused with one reason: Wayland, or no X server.
class RefusingShortcutHost final : public ShortcutHost {
 public:
  RefusingShortcutHost(std::string reason, std::string limit = {})
      : reason_(std::move(reason)), limit_(std::move(limit)) {}
  Status register_combination(const KeyCombination&) override { return fail(AppError::invalid(reason_)); }
  // Nothing is ever held here, so releasing succeeds, while registering fails with the stored
  // reason.
  Status unregister_combination(const KeyCombination&) override { return {}; }
  bool is_registered(const KeyCombination&) override { return false; }
  Status unregister_all() override { return {}; }
  std::string limit() const override { return limit_; }

 private:
  std::string reason_;
  std::string limit_;
};

#ifdef NILORA_HAVE_XCB

constexpr uint8_t kMappingNotify = 34;
constexpr uint8_t kBadAccess = 10;

// The QObject base is the context of the queued regrab: a call still waiting when the host is
// destroyed is dropped instead of running on a dead object.
class X11ShortcutHost final : public QObject, public ShortcutHost, public QAbstractNativeEventFilter {
 public:
  X11ShortcutHost(xcb_connection_t* conn, Display* display, ShortcutPressed on_press, bool wayland)
      : conn_(conn), on_press_(std::move(on_press)), wayland_(wayland) {
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(conn_)); it.rem; xcb_screen_next(&it))
      roots_.push_back(it.data->root);
    // Without the extension xkb_event_ stays 0, which the event filter reads as "no XKB notices".
    // The reply belongs to the caller, hence the free.
    if (auto* reply = xcb_query_extension_reply(conn_, xcb_query_extension(conn_, 9, "XKEYBOARD"), nullptr)) {
      if (reply->present) xkb_event_ = reply->first_event;
      free(reply);
    }
#ifdef NILORA_HAVE_X11
    // A held key then sends presses only, without a release between them;
    // the down-key tracking below needs no more than that.
    if (display) {
      Bool supported = False;
      XkbSetDetectableAutoRepeat(display, True, &supported);
    }
#else
    (void)display;
#endif
    std::lock_guard lock(mutex_);
    read_keyboard();
    // Installed last, when the roots, the key map and the modifier masks that the filter relies on
    // are filled in.
    QCoreApplication::instance()->installNativeEventFilter(this);
  }

  ~X11ShortcutHost() override {
    // The application object may already be gone at shutdown; then there is nothing to remove the
    // filter from.
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
  }

  Status register_combination(const KeyCombination& c) override {
    std::lock_guard lock(mutex_);
    // Registering a held combination again succeeds without a second grab, so one unregister
    // releases it.
    if (find(c)) return {};
    Grab g{c, 0, 0};
    const auto code = x11::keycode_for(c.key, keyboard_);
    if (!code) return fail(AppError::invalid("no " + c.key + " key on this keyboard"));
    g.keycode = *code;
    g.modifiers = x11::grab_modifiers(c.modifiers, masks_);
    if (auto r = grab(g); !r) return r;
    // Stored only after the server accepted every variant: a failed registration leaves no entry
    // behind.
    grabs_.push_back(g);
    return {};
  }

  Status unregister_combination(const KeyCombination& c) override {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(grabs_.begin(), grabs_.end(), [&](const Grab& g) { return g.combination == c; });
    if (it == grabs_.end()) return {};
    ungrab(*it);
    grabs_.erase(it);
    // xcb_ungrab_key only queues its request; without the flush the key could stay taken until
    // something else is sent.
    xcb_flush(conn_);
    return {};
  }

  bool is_registered(const KeyCombination& c) override {
    std::lock_guard lock(mutex_);
    return find(c) != nullptr;
  }

  Status unregister_all() override {
    std::lock_guard lock(mutex_);
    for (const Grab& g : grabs_) ungrab(g);
    grabs_.clear();
    xcb_flush(conn_);
    return {};
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is masked off before comparing
    // kinds.
    const uint8_t kind = event->response_type & 0x7f;
    if (kind == XCB_KEY_PRESS || kind == XCB_KEY_RELEASE) return on_key(*reinterpret_cast<xcb_key_press_event_t*>(event), kind);
    // A new keyboard or layout: the grabs follow the keys' new codes. XKB
    // clients (Qt is one) get XKB's own notices instead of the core one.
    const bool xkb_map = xkb_event_ && kind == xkb_event_ && (event->pad0 == 0 || event->pad0 == 1);
    if (kind == kMappingNotify || xkb_map) schedule_regrab();
    return false;
  }

  // XWayland's grabs see keys only while one of its windows is active; most
  // of a Wayland desktop's programs are not X programs. The keys are still
  // grabbed: they work then.
  std::string limit() const override { return wayland_ ? "wayland" : std::string(); }

 private:
  struct Grab {
    KeyCombination combination;
    uint8_t keycode;
    uint16_t modifiers;
  };

  // Call with mutex_ held; the pointer is good only until grabs_ changes.
  const Grab* find(const KeyCombination& c) const {
    for (const Grab& g : grabs_)
      if (g.combination == c) return &g;
    return nullptr;
  }

  // With mutex_ held.
  void read_keyboard() {
    const xcb_setup_t* setup = xcb_get_setup(conn_);
    keyboard_ = {};
    keyboard_.min_keycode = setup->min_keycode;
    // X keycodes lie between 8 and 255, so the count is at most 255 - 8 + 1 = 248 and fits the
    // byte.
    const uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    if (auto* r = xcb_get_keyboard_mapping_reply(
            conn_, xcb_get_keyboard_mapping(conn_, setup->min_keycode, count), nullptr)) {
      keyboard_.per_keycode = r->keysyms_per_keycode;
      const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
      keyboard_.keysyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(r));
      free(r);
    }
    // Worked out after keyboard_, because modifier_masks needs the fresh map to interpret the
    // keycodes in the table.
    masks_ = {};
    if (auto* r = xcb_get_modifier_mapping_reply(conn_, xcb_get_modifier_mapping(conn_), nullptr)) {
      const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(r);
      std::vector<uint8_t> table(codes, codes + xcb_get_modifier_mapping_keycodes_length(r));
      masks_ = x11::modifier_masks(table, r->keycodes_per_modifier, keyboard_);
      free(r);
    }
  }

  // With mutex_ held. Every variant on every root, or none: a refusal of
  // one releases those taken.
  Status grab(const Grab& g) {
    // All requests go out before the first answer is awaited. With two roots and four variants
    // that is eight requests.
    std::vector<xcb_void_cookie_t> cookies;
    for (xcb_window_t root : roots_)
      for (uint16_t mods : x11::grab_variants(g.modifiers, masks_))
        cookies.push_back(xcb_grab_key_checked(conn_, 0, root, mods, g.keycode, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
    std::optional<uint8_t> refused;
    // Every cookie is checked even after a refusal, so each error is collected and freed; the
    // first one gives the reason.
    for (auto cookie : cookies) {
      if (xcb_generic_error_t* e = xcb_request_check(conn_, cookie)) {
        if (!refused) refused = e->error_code;
        free(e);
      }
    }
    if (!refused) return {};
    ungrab(g);
    xcb_flush(conn_);
    if (*refused == kBadAccess) return fail(AppError::invalid("another program holds " + g.combination.text()));
    return fail(AppError::invalid("the X server refused " + g.combination.text() + " (error " +
                                  std::to_string(*refused) + ")"));
  }

  // Computes the variants from the current masks_, so it must run before masks_ changes, or it
  // would name other variants than those grabbed.
  void ungrab(const Grab& g) {
    for (xcb_window_t root : roots_)
      for (uint16_t mods : x11::grab_variants(g.modifiers, masks_)) xcb_ungrab_key(conn_, g.keycode, root, mods);
  }

  bool on_key(const xcb_key_press_event_t& e, uint8_t kind) {
    // Grabbed keys are reported on a root window. Keys typed into the program's own windows are
    // left to Qt.
    if (std::find(roots_.begin(), roots_.end(), e.event) == roots_.end()) return false;
    std::optional<KeyCombination> pressed;
    {
      std::lock_guard lock(mutex_);
      if (kind == XCB_KEY_RELEASE) {
        std::erase(down_, e.detail);
        // Example without detectable auto-repeat: keycode 38 is released at time 5000 and pressed
        // at 5000, which matches this pair and counts as a repeat. A press at 5040 does not match
        // and is a new one.
        last_release_ = std::pair{e.detail, e.time};
        return true;
      }
      // The server repeats a held key: with detectable auto-repeat as
      // presses while it is down, without it as a release and a press that
      // carry the same time.
      const bool repeat = std::find(down_.begin(), down_.end(), e.detail) != down_.end() ||
                          last_release_ == std::pair{e.detail, e.time};
      // Noted before the repeat returns, since the release half of a repeat pair has just erased
      // the key.
      if (std::find(down_.begin(), down_.end(), e.detail) == down_.end()) down_.push_back(e.detail);
      if (repeat) return true;
      const uint16_t state = x11::combination_state(e.state, masks_);
      for (const Grab& g : grabs_)
        if (g.keycode == e.detail && g.modifiers == state) pressed = g.combination;
    }
    // Called after the lock is released: the callback may register or unregister combinations,
    // which would deadlock on the non-recursive mutex_.
    if (pressed) on_press_(*pressed);
    return true;
  }

  // One layout change can bring a burst of notices; the flag folds them into a single regrab, run
  // later from the event loop.
  void schedule_regrab() {
    if (regrab_queued_) return;
    regrab_queued_ = true;
    QMetaObject::invokeMethod(this, [this] { regrab(); }, Qt::QueuedConnection);
  }

  void regrab() {
    regrab_queued_ = false;
    std::lock_guard lock(mutex_);
    // Must come before read_keyboard, while keycodes and masks still describe the grabs the server
    // holds.
    for (const Grab& g : grabs_) ungrab(g);
    read_keyboard();
    std::vector<Grab> kept;
    for (Grab g : grabs_) {
      const auto code = x11::keycode_for(g.combination.key, keyboard_);
      // A combination whose key is absent from the new map, or whose grab is refused below, leaves
      // the list, and is_registered then answers false.
      if (!code) continue;
      g.keycode = *code;
      g.modifiers = x11::grab_modifiers(g.combination.modifiers, masks_);
      if (grab(g)) kept.push_back(g);
    }
    grabs_ = std::move(kept);
    // Codes noted under the old map are forgotten; one left behind would make that key's next
    // press look like a repeat.
    down_.clear();
    xcb_flush(conn_);
  }

  // Qt's connection, borrowed: used here but not closed.
  xcb_connection_t* conn_;
  ShortcutPressed on_press_;
  const bool wayland_;
  // Filled in the constructor and unchanged afterwards, so on_key reads it without the lock.
  std::vector<xcb_window_t> roots_;
  uint8_t xkb_event_ = 0;
  bool regrab_queued_ = false;  // GUI thread only

  // Guards the members below it.
  std::mutex mutex_;
  x11::KeyboardMap keyboard_;
  x11::ModifierMasks masks_;
  std::vector<Grab> grabs_;
  std::vector<uint8_t> down_;
  // Keycode and server time of the latest release.
  std::optional<std::pair<uint8_t, uint32_t>> last_release_;
};

#endif

}  // namespace

std::unique_ptr<ShortcutHost> make_linux_shortcut_host(ShortcutPressed on_press) {
  const QString platform = QGuiApplication::platformName();
  if (platform.startsWith(QLatin1String("wayland")))
    return std::make_unique<RefusingShortcutHost>(
        "Wayland lets no program take keys for itself; set this shortcut in your desktop's keyboard settings",
        "wayland");
#ifdef NILORA_HAVE_XCB
  if (platform == QLatin1String("xcb")) {
    // Falls through to the refusal at the end when Qt has no X connection to offer.
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>(); x11 && x11->connection()) {
      Display* display = nullptr;
#ifdef NILORA_HAVE_X11
      display = x11->display();
#endif
      return std::make_unique<X11ShortcutHost>(x11->connection(), display, std::move(on_press), in_wayland_session());
    }
  }
#endif
  (void)on_press;
  return std::make_unique<RefusingShortcutHost>("this desktop (" + platform.toStdString() +
                                                ") offers no global shortcuts");
}

}  // namespace nilora
