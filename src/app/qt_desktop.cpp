// QtDesktop made and ended, and the Desktop calls the core makes: the
// screens as the core has them, the pet window's place, size and moves, the
// cursor, the left button and the drag. Its other jobs are defined in
// screens.cpp, wm_events.cpp, glide.cpp and active_window.cpp.
#include "qt_desktop.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSize>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#ifdef NILORA_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include "gui_gate.h"
#include "page_window.h"
#include "screens.h"
#include "x11_screen.h"

namespace nilora::shell {

namespace {

AppError no_pet() { return AppError::framework("there is no pet window"); }

// A glide is over when no move came for this long; the timer looks this often.
// A movement says when its moves are over, so the timer only ends a glide of
// moves made otherwise (a placement); it looks seldom, as it runs through
// every walk.
constexpr std::chrono::milliseconds kGlideOver(120);
constexpr std::chrono::milliseconds kGlideCheck(1000);
// The docks are looked at when their reports have stopped for this long (and
// once more a while after a change: wm_events.cpp).
constexpr int kDocksQuietMs = 60;
// A drag's end is the window manager's, which the program hears nothing of
// but the button's state: looked at this often, for this long at most.
constexpr int kDragLookMs = 20;
constexpr std::chrono::minutes kDragLongest(1);

int32_t saturate(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::clamp(std::round(v), -2147483648.0, 2147483647.0));
}

}  // namespace

QtDesktop::QtDesktop(GuiGate& gate, std::function<PageWindow*()> pet, QObject* parent)
    : QObject(parent), gate_(gate), pet_(std::move(pet)) {
#ifdef NILORA_HAVE_XCB
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    auto* c = x11 ? x11->connection() : nullptr;
    if (c) {
      xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
      if (it.rem > 0) {
        xcb_ = c;
        root_ = it.data->root;
      }
    }
  }
  if (xcb_) {
    auto* c = static_cast<xcb_connection_t*>(xcb_);
    static constexpr char kActive[] = "_NET_ACTIVE_WINDOW";
    if (auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kActive - 1, kActive), nullptr)) {
      net_active_window_ = atom->atom;
      std::free(atom);
    }
    static constexpr char kState[] = "_NET_WM_STATE";
    if (auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kState - 1, kState), nullptr)) {
      net_wm_state_ = atom->atom;
      std::free(atom);
    }
    for (auto [name, atom] : {std::pair{std::string_view("_NET_WM_STRUT"), &net_wm_strut_},
                              std::pair{std::string_view("_NET_WM_STRUT_PARTIAL"), &net_wm_strut_partial_},
                              std::pair{std::string_view("_NET_SHOWING_DESKTOP"), &net_showing_desktop_},
                              std::pair{std::string_view("_NET_WM_STATE_FULLSCREEN"), &net_wm_state_fullscreen_},
                              std::pair{std::string_view("_NET_WM_MOVERESIZE"), &net_wm_moveresize_},
                              std::pair{std::string_view("_NET_MOVERESIZE_WINDOW"), &net_moveresize_window_},
                              std::pair{std::string_view("_NET_WORKAREA"), &net_workarea_},
                              std::pair{std::string_view("_NET_WM_STATE_DEMANDS_ATTENTION"),
                                        &net_wm_state_demands_attention_}}) {
      if (auto* reply = xcb_intern_atom_reply(
              c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr)) {
        *atom = reply->atom;
        std::free(reply);
      }
    }
    // The root window's property changes tell when the active window changes
    // and when the desktop is shown, and its children's maps and unmaps when
    // a dock may have come or gone; added to the events Qt already hears
    // there. The children's reports come with every move of every top-level
    // window, the pet's walk included, so they are heard on a connection of
    // their own unless Qt hears them anyway (or that connection fails).
    if (auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root_), nullptr)) {
      qt_hears_root_children_ = (attrs->your_event_mask & XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY) != 0;
      if (!qt_hears_root_children_) {
        root_children_ = RootChildrenWatch::start([this](uint8_t kind, uint32_t window) {
          QMetaObject::invokeMethod(
              this, [this, kind, window] { root_child_changed(kind, window); }, Qt::QueuedConnection);
        });
      }
      uint32_t mask = attrs->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
      if (!root_children_) mask |= XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
      std::free(attrs);
      xcb_change_window_attributes(c, root_, XCB_CW_EVENT_MASK, &mask);
    }
    // Qt asks the X server for RandR's reports of the screen on this same
    // connection: heard here too, by the extension's event numbers.
    static constexpr char kRandr[] = "RANDR";
    if (auto* ext = xcb_query_extension_reply(c, xcb_query_extension(c, sizeof kRandr - 1, kRandr), nullptr)) {
      if (ext->present) randr_first_event_ = ext->first_event;
      std::free(ext);
    }
    screen_size_ = x11_screen_size();
    published_area_ = x11_published_work_area();
    screen_timer_ = new QTimer(this);
    screen_timer_->setSingleShot(true);
    screen_timer_->setInterval(0);
    connect(screen_timer_, &QTimer::timeout, this, [this] { check_screen_size(); });
    user_work_ = active_window();
    watch_active_window(user_work_);
    dock_timer_ = new QTimer(this);
    dock_timer_->setSingleShot(true);
    dock_timer_->setInterval(kDocksQuietMs);
    connect(dock_timer_, &QTimer::timeout, this, [this] { check_docks(); });
    glide_timer_ = new QTimer(this);
    glide_timer_->setInterval(kGlideCheck);
    connect(glide_timer_, &QTimer::timeout, this, [this] {
      {
        std::lock_guard lock(mutex_);
        if (glide_.active && std::chrono::steady_clock::now() - glide_.last < kGlideOver) return;
      }
      end_glide();
    });
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
#endif
}

AppError QtDesktop::closing() { return AppError::framework("the program is closing"); }

QtDesktop::~QtDesktop() {
  if (xcb_) QCoreApplication::instance()->removeNativeEventFilter(this);
}

Result<std::vector<Screen>> QtDesktop::screens() {
  auto qt = gate_.call<Result<std::vector<QtScreen>>>(
      this,
      [] {
        std::vector<QtScreen> out;
        for (QScreen* s : QGuiApplication::screens()) out.push_back(qt_screen(s));
        return Result<std::vector<QtScreen>>(std::move(out));
      },
      fail(closing()));
  if (!qt) return fail(qt.error());
  std::vector<Screen> out;
  for (const QtScreen& s : *qt) out.push_back(screen_from(s));
  return out;
}

Result<std::optional<Screen>> QtDesktop::primary_screen() {
  auto qt = gate_.call<Result<std::optional<QtScreen>>>(
      this,
      []() -> Result<std::optional<QtScreen>> {
        QScreen* s = QGuiApplication::primaryScreen();
        // Qt names a placeholder screen when no monitor is attached.
        if (!s || QGuiApplication::screens().isEmpty()) return std::optional<QtScreen>();
        return std::optional<QtScreen>(qt_screen(s));
      },
      fail(closing()));
  if (!qt) return fail(qt.error());
  if (!*qt) return std::optional<Screen>();
  return std::optional<Screen>(screen_from(**qt));
}

bool QtDesktop::has_pet() {
  return gate_.call<bool>(this, [this] { return pet_() != nullptr; }, false);
}

Result<bool> QtDesktop::pet_visible() {
  return gate_.call<Result<bool>>(
      this,
      [this]() -> Result<bool> {
        PageWindow* w = pet_();
        if (!w) return fail(no_pet());
        return w->isVisible();
      },
      fail(closing()));
}

Result<WindowPoint> QtDesktop::pet_position() {
  {
    std::lock_guard lock(mutex_);
    if (glide_.active) return glide_.place;
  }
  return gate_.call<Result<WindowPoint>>(
      this,
      [this]() -> Result<WindowPoint> {
        PageWindow* w = pet_();
        if (!w) return fail(no_pet());
        return physical_place(*w);
      },
      fail(closing()));
}

Result<WindowSize> QtDesktop::pet_size() {
  {
    std::lock_guard lock(mutex_);
    if (glide_.active) return glide_.size;
  }
  return gate_.call<Result<WindowSize>>(
      this,
      [this]() -> Result<WindowSize> {
        PageWindow* w = pet_();
        if (!w) return fail(no_pet());
        return physical_size(*w);
      },
      fail(closing()));
}

Result<double> QtDesktop::pet_scale() {
  {
    std::lock_guard lock(mutex_);
    if (glide_.active) return glide_.scale;
  }
  return gate_.call<Result<double>>(
      this,
      [this]() -> Result<double> {
        PageWindow* w = pet_();
        if (!w) return fail(no_pet());
        return static_cast<double>(ratio_of(w->screen()));
      },
      fail(closing()));
}

Result<PetFrame> QtDesktop::pet_frame() {
  // One trip to the GUI thread for what pet_visible, pet_position, pet_size
  // and pet_scale would each make one for.
  return gate_.call<Result<PetFrame>>(
      this,
      [this]() -> Result<PetFrame> {
        PageWindow* w = pet_();
        if (!w) return fail(no_pet());
        PetFrame frame;
        frame.visible = w->isVisible();
        if (!frame.visible) return frame;
        {
          // Where a glide has the window; Qt's record catches up at its end.
          std::lock_guard lock(mutex_);
          if (glide_.active) {
            frame.position = glide_.place;
            frame.size = glide_.size;
            frame.scale = glide_.scale;
            return frame;
          }
        }
        frame.position = physical_place(*w);
        frame.size = physical_size(*w);
        frame.scale = static_cast<double>(ratio_of(w->screen()));
        return frame;
      },
      fail(closing()));
}

Result<std::optional<Screen>> QtDesktop::pet_screen() {
  auto qt = gate_.call<Result<std::optional<QtScreen>>>(
      this,
      [this]() -> Result<std::optional<QtScreen>> {
        PageWindow* w = pet_();
        if (!w) return fail(no_pet());
        if (!w->screen() || QGuiApplication::screens().isEmpty()) return std::optional<QtScreen>();
        return std::optional<QtScreen>(qt_screen(w->screen()));
      },
      fail(closing()));
  if (!qt) return fail(qt.error());
  if (!*qt) return std::optional<Screen>();
  return std::optional<Screen>(screen_from(**qt));
}

Status QtDesktop::move_pet(WindowPoint to) {
  if (auto glided = glide_to(to)) return *glided;
  return gate_.call<Status>(
      this,
      [this, to]() -> Status {
        end_glide();
        PageWindow* w = pet_();
        if (!w) return fail(no_pet());
        // Asked of the window manager first: Qt's own move is then one from
        // where the window already stands.
        if (w->isVisible()) move_beyond_work_area(static_cast<uint32_t>(w->winId()), to, physical_size(*w));
        w->place_client_area(to_logical(QPoint(to.x, to.y)), w->asked_size());
        return {};
      },
      fail(closing()));
}

Status QtDesktop::refit_pet(WindowPoint to, WindowSize size) {
  return gate_.call<Status>(
      this,
      [this, to, size]() -> Status {
        end_glide();
        PageWindow* w = pet_();
        if (!w) return fail(no_pet());
        const qreal r = ratio_of(w->screen());
        const QSize want(std::max(1, saturate(size.width / r)), std::max(1, saturate(size.height / r)));
        if (w->isVisible()) move_beyond_work_area(static_cast<uint32_t>(w->winId()), to, size);
        w->place_client_area(to_logical(QPoint(to.x, to.y)), want);
        return {};
      },
      fail(closing()));
}

bool QtDesktop::ours(uint32_t window) const {
#ifdef NILORA_HAVE_XCB
  if (!xcb_) return false;
  const xcb_setup_t* setup = xcb_get_setup(static_cast<xcb_connection_t*>(xcb_));
  return (window & ~setup->resource_id_mask) == setup->resource_id_base;
#else
  (void)window;
  return false;
#endif
}

void QtDesktop::tell_window_manager(uint32_t window, uint32_t type, const std::array<uint32_t, 5>& data) {
#ifdef NILORA_HAVE_XCB
  if (!xcb_) return;
  auto* c = static_cast<xcb_connection_t*>(xcb_);
  xcb_client_message_event_t e{};
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = window;
  e.type = type;
  std::copy(data.begin(), data.end(), e.data.data32);
  xcb_send_event(c, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&e));
  xcb_flush(c);
#else
  (void)window;
  (void)type;
  (void)data;
#endif
}

bool QtDesktop::move_beyond_work_area(uint32_t window, WindowPoint to, WindowSize size) {
#ifdef NILORA_HAVE_XCB
  if (!xcb_ || !net_moveresize_window_) return false;
  {
    std::lock_guard lock(mutex_);
    if (!published_area_) return false;
    const Rect& a = *published_area_;
    const int64_t right = int64_t{to.x} + size.width, bottom = int64_t{to.y} + size.height;
    if (to.x >= a.x && to.y >= a.y && right <= int64_t{a.x} + a.width && bottom <= int64_t{a.y} + a.height)
      return false;
  }
  // kwin keeps a window that lies inside the work area it publishes inside
  // it through the window's own moves (a ConfigureRequest), and that area is
  // one for the whole X screen: with a panel on one of two monitors, Nilo
  // let go above the other's floor would come down only to the panel's top,
  // and Nilo standing beside a panel would never hang over a screen's edge.
  // A move asked of the window manager is taken as asked. Static gravity:
  // the place is the client area's, as in a ConfigureRequest; x and y given,
  // from a normal application.
  constexpr uint32_t kStaticGravity = 10, kX = 1u << 8, kY = 1u << 9, kFromApplication = 1u << 12;
  tell_window_manager(window, net_moveresize_window_,
                      {kStaticGravity | kX | kY | kFromApplication, static_cast<uint32_t>(to.x),
                       static_cast<uint32_t>(to.y), 0, 0});
  return true;
#else
  (void)window;
  (void)to;
  (void)size;
  return false;
#endif
}

bool QtDesktop::start_drag(QWindow* window) {
  if (!window) return false;
  // A window manager handed the move after the button was let go moves the
  // window with the pointer until the next click (openbox): Nilo would hang
  // in the air wherever the pointer took it, and the drop that settles it
  // has been and gone.
  if (xcb_ && !left_button_down()) return false;
  if (!window->startSystemMove()) return false;
  watch_drag_end(static_cast<uint32_t>(window->winId()));
  return true;
}

void QtDesktop::watch_drag_end(uint32_t window) {
#ifdef NILORA_HAVE_XCB
  if (!xcb_ || !net_wm_moveresize_) return;
  dragged_ = window;
  drag_began_ = std::chrono::steady_clock::now();
  if (!drag_timer_) {
    drag_timer_ = new QTimer(this);
    drag_timer_->setInterval(kDragLookMs);
    connect(drag_timer_, &QTimer::timeout, this, [this] {
      if (left_button_down() && std::chrono::steady_clock::now() - drag_began_ < kDragLongest) return;
      drag_timer_->stop();
      if (left_button_down()) return;
      // The window manager has seen the release before this message (the X
      // server sends it the events in order), so a move the release ended
      // is over already; one the manager began after the release, which no
      // release will end, is called off (EWMH _NET_WM_MOVERESIZE_CANCEL,
      // 11, for button 1, from a normal application).
      tell_window_manager(dragged_, net_wm_moveresize_, {0, 0, 11, XCB_BUTTON_INDEX_1, 1});
    });
  }
  drag_timer_->start();
#else
  (void)window;
#endif
}

Result<Cursor> QtDesktop::cursor() {
  return gate_.call<Result<Cursor>>(
      this,
      []() -> Result<Cursor> {
        const QPoint logical = QCursor::pos();
        QScreen* s = QGuiApplication::screenAt(logical);
        if (!s) s = QGuiApplication::primaryScreen();
        const QPoint p = to_physical(s, logical);
        return Cursor{static_cast<double>(p.x()), static_cast<double>(p.y())};
      },
      fail(closing()));
}

bool QtDesktop::left_button_down() {
#ifdef NILORA_HAVE_XCB
  // The X server knows the button even while the press belongs to another
  // program (the window manager dragging our window); xcb is thread-safe,
  // so this needs no trip to the GUI thread.
  if (xcb_) {
    auto* c = static_cast<xcb_connection_t*>(xcb_);
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, root_), nullptr);
    if (!reply) return false;
    const bool down = (reply->mask & XCB_BUTTON_MASK_1) != 0;
    std::free(reply);
    return down;
  }
#endif
  return gate_.call<bool>(this, [] { return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0; }, false);
}

}  // namespace nilora::shell
