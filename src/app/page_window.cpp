#include "page_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "app_scheme.h"
#include "screens.h"
#include "x11_screen.h"
#include "x11_window.h"

namespace nilora::shell {

namespace {

// How long after a show the window system may still report a frame's
// first place.
constexpr qint64 kSettleMs = 1000;

// The most a window manager's frame could offset a window it maps: its left
// border and its title bar, at any scale the desktop uses.
constexpr int kMaxFrameOffset = 64;

// Whether a window found at `now` instead of `placed` was offset by a frame
// the window manager would draw: right and down by no more than a frame. A
// move any other way (the user's drag, a move by a tool) is the window's
// new place.
bool frame_offset(QPoint placed, QPoint now) {
  const QPoint d = now - placed;
  return d.x() >= 0 && d.y() >= 0 && d.x() <= kMaxFrameOffset && d.y() <= kMaxFrameOffset;
}

}  // namespace

bool GuardedPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
  // Only our own origin; the user's browser is reached through the program's
  // opener command, never by a page navigating.
  return is_app_origin(url);
}

QWebEnginePage* GuardedPage::createWindow(WebWindowType) { return nullptr; }

void GuardedPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                           const QString& source) {
  if (level != ErrorMessageLevel) return;
  std::fprintf(stderr, "page %s:%d: %s\n", qUtf8Printable(source), line, qUtf8Printable(message));
}

PageWindow::PageWindow(QWebEngineProfile* profile, const WindowOptions& o, PageBridge::Dispatch dispatch)
    : QWebEngineView(static_cast<QWidget*>(nullptr)), label_(o.label) {
  page_ = new GuardedPage(profile, this);
  channel_ = new QWebChannel(this);
  bridge_ = new PageBridge(o.label, std::move(dispatch), [this] {
    QWindow* w = windowHandle();
    return w && w->startSystemMove();
  }, this);
  bridge_->set_resize_drag([this] {
    QWindow* w = windowHandle();
    return w && w->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
  });
  bridge_->set_close([this] { return close(); });
  channel_->registerObject(QStringLiteral("nilora"), bridge_);
  page_->setWebChannel(channel_);
  setPage(page_);

  Qt::WindowFlags flags = Qt::Window;
  if (o.skip_taskbar && o.transient_tool) flags = Qt::Tool;
  if (o.frameless) flags |= Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint;
  if (o.always_on_top) flags |= Qt::WindowStaysOnTopHint;
  if (o.focus_when_used) flags |= Qt::WindowDoesNotAcceptFocus;
  // A title hint would bring the window manager's decorations back: Qt drops
  // the frameless hint when any title or button hint is asked for.
  if (!o.resizable && !o.frameless) {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    flags &= ~(Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
  }
  setWindowFlags(flags);
  setAttribute(Qt::WA_ShowWithoutActivating);
  if (o.transparent) {
    setAttribute(Qt::WA_TranslucentBackground);
    page_->setBackgroundColor(Qt::transparent);
  }
  setWindowTitle(o.title);
  if (o.min_width > 0 || o.min_height > 0) setMinimumSize(o.min_width, o.min_height);
  if (o.resizable)
    resize(o.width, o.height);
  else
    setFixedSize(o.width, o.height);
  setContextMenuPolicy(Qt::NoContextMenu);
  hints_.skip_taskbar = o.skip_taskbar;
  hints_.all_desktops = o.all_desktops;
  hints_.floating = o.skip_taskbar && !o.transient_tool;
  hints_.role = o.label.toStdString();
  frameless_ = o.frameless;
  focus_when_used_ = o.focus_when_used;
  same_size_at_every_scale_ = o.same_size_at_every_scale;
  setUrl(app_url(o.page));
}

PageWindow::~PageWindow() {
  // The page must go before the view and the profile it uses.
  setPage(nullptr);
  delete page_;
}

bool PageWindow::event(QEvent* event) {
  // Qt makes the native window anew when the view's GL surface needs it; each
  // new one gets the hint before it is mapped.
  if (event->type() == QEvent::WinIdChange) {
    x11_prepare_map(windowHandle(), hints_);
    // The press that asks for the focus goes to the page's own widget; the
    // native window sees it first.
    if (focus_when_used_ && windowHandle()) windowHandle()->installEventFilter(this);
    // Qt tells of the new screen before it gives the window the size its
    // pixels have in the new screen's units.
    if (same_size_at_every_scale_ && windowHandle() && windowHandle() != scale_watched_) {
      scale_watched_ = windowHandle();
      connect(scale_watched_, &QWindow::screenChanged, this, [this] { follow_scale(); });
    }
  }
  return QWebEngineView::event(event);
}

bool PageWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle()) {
    if (event->type() == QEvent::MouseButtonPress && !isActiveWindow()) {
      // The user turns to the window: it accepts the focus now and asks for
      // it, and sets it itself for a window manager that offered the press's
      // focus while the window took none and counts it as given already.
      accept_focus(true);
      windowHandle()->requestActivate();
      x11_focus_now(windowHandle(), static_cast<QMouseEvent*>(event)->timestamp());
    } else if (event->type() == QEvent::FocusOut) {
      accept_focus(false);
    }
  }
  return QWebEngineView::eventFilter(watched, event);
}

bool PageWindow::nativeEvent(const QByteArray& type, void* message, qintptr* result) {
  // The report of the size a fixed-size window was given closes its limits
  // on it, once Qt has taken the report in.
  if (fixing_) {
    const auto reported = x11_configured_size(windowHandle(), type, message);
    const Rect asked = to_physical(screen(), QRect(geometry().topLeft(), *fixing_));
    if (reported && *reported == QSize(asked.width, asked.height)) {
      QMetaObject::invokeMethod(this, [this, size = *fixing_] {
        if (fixing_ == size) fix_size();
      }, Qt::QueuedConnection);
    }
  }
  // Qt tells of a move only when the place differs from the one it last
  // heard, which may be the very offset place of an earlier showing: the
  // window's own reports say when to look. The look waits for the event to
  // be handled (it asks the X server, on the connection the event came by).
  if (!offset_look_queued_ && x11_configure_notify_of(windowHandle(), type, message)) {
    offset_look_queued_ = true;
    QMetaObject::invokeMethod(this, [this] {
      offset_look_queued_ = false;
      answer_offset();
    }, Qt::QueuedConnection);
  }
  return QWebEngineView::nativeEvent(type, message, result);
}

void PageWindow::answer_offset() {
  // A window manager that insists on its offset (one that keeps windows off
  // a panel) is answered a few times only; the settle check gives in to it.
  constexpr int kMaxPutBacks = 3;
  if (!frameless_ || !placed_ || !isVisible() || !shown_.isValid() || shown_.elapsed() >= kSettleMs ||
      put_backs_ >= kMaxPutBacks)
    return;
  const auto origin = x11_client_origin(windowHandle());
  if (!origin) return;
  const QPoint truth = to_logical(*origin);
  // Elsewhere than an offset (a window manager's frame still being set up
  // off the screen, a drag) is for the settle check to judge.
  if (truth == *placed_ || !frame_offset(*placed_, truth)) return;
  if (x11_move_client(windowHandle(), to_physical(screen(), *placed_))) ++put_backs_;
}

void PageWindow::accept_focus(bool accept) {
  QWindow* w = windowHandle();
  if (!focus_when_used_ || !w || w->flags().testFlag(Qt::WindowDoesNotAcceptFocus) == !accept) return;
  // The native window's flag only: the widget's would make the window anew.
  w->setFlag(Qt::WindowDoesNotAcceptFocus, !accept);
}

void PageWindow::showEvent(QShowEvent* event) {
  shown_.start();
  // A check of the place belongs to the showing whose move asked for it. One
  // left from an earlier showing can read the window while the window
  // manager takes it on anew, and keep a place it has only for that moment
  // (i3 puts it into a new frame, made off the screen at -15,-15, and moves
  // the frame to its place only after).
  ++place_serial_;
  if (!placed_) placed_ = geometry().topLeft();
  put_backs_ = 0;
  // Qt maps the window where its own record has it. A window hidden before
  // its place was checked has there the place the window manager offset it
  // to, and would be offset once more from it: an offset left standing adds
  // up over quick hides and shows until it is no frame's any more. The map
  // asks for the program's place.
  if (frameless_ && geometry().topLeft() != *placed_) setGeometry(QRect(*placed_, asked_size()));
  // The window manager drops a window's states when it is hidden (withdrawn);
  // the show event comes before the map, so the hints are there again when
  // the window is mapped, and asked for again once the map is on its way.
  // Kept for this showing, also for a native window Qt makes anew meanwhile.
  hints_.passive = showing_passively_;
  x11_prepare_map(windowHandle(), hints_);
  QMetaObject::invokeMethod(this, [this] { x11_request_states(windowHandle(), hints_); }, Qt::QueuedConnection);
  QWebEngineView::showEvent(event);
  if (on_visibility_) on_visibility_(true);
}

void PageWindow::hideEvent(QHideEvent* event) {
  // Withdrawn, the window keeps no size of the window manager's to wait for.
  fix_size();
  QWebEngineView::hideEvent(event);
  if (on_visibility_) on_visibility_(false);
}

void PageWindow::moveEvent(QMoveEvent* event) {
  QWebEngineView::moveEvent(event);
  const QPoint now = geometry().topLeft();
  if (placed_ && now != *placed_ && shown_.isValid() && shown_.elapsed() < kSettleMs) {
    // A window manager that frames a newly shown window can leave Qt with
    // the frame's first place (Qt reads the place while the frame is still
    // being set up, and nothing corrects it). Until the window system has
    // settled, the program's own place stands; then it is checked.
    const uint64_t serial = place_serial_;
    QTimer::singleShot(kSettleMs / 4, this, [this, serial] { check_place(serial); });
    return;
  }
  moved_to(now);  // the user or the window manager moved it
}

void PageWindow::check_place(uint64_t serial) {
  // A later move of the program's own, or a later showing, says where the
  // window is.
  if (serial != place_serial_) return;
  const QPoint now = geometry().topLeft();
  QPoint truth = now;
  if (auto origin = x11_client_origin(windowHandle())) truth = to_logical(*origin);
  // A window manager that offsets a window it maps by the frame it would
  // draw, though it draws none here (i3 adds its border and title bar to a
  // floating window's asked place), would move a frameless window further at
  // every show and every start. It goes back where the program put it; the
  // report of that move ends the check. Only while the window settles, so a
  // manager that insists is given in to afterwards, and only for an offset a
  // frame makes: someone who moves the window just after it shows moves it
  // on purpose.
  if (frameless_ && placed_ && truth != *placed_ && frame_offset(*placed_, truth) && shown_.isValid() &&
      shown_.elapsed() < kSettleMs &&
      x11_move_client(windowHandle(), to_physical(screen(), *placed_))) {
    QTimer::singleShot(kSettleMs / 4, this, [this, serial] { check_place(serial); });
    return;
  }
  if (truth != now) setGeometry(QRect(truth, size()));
  // kwin keeps a window it maps inside the one work area it publishes for
  // the whole X screen, which a monitor without a panel reaches below: a
  // window asked for low on such a monitor is found moved up just as far as
  // that area needs. No one chose that place; it stands, and those who
  // listen are told whose it is (the pet goes back onto its floor).
  moved_to(truth, placed_ && kept_in_work_area(*placed_, truth));
}

bool PageWindow::kept_in_work_area(QPoint asked, QPoint found) const {
  const auto area = x11_published_work_area();
  if (!area) return false;
  QScreen* at = QGuiApplication::screenAt(asked);
  const Rect from = to_physical(at ? at : screen(), QRect(asked, size()));
  const Rect kept = kept_inside(from, *area);
  const QPoint there = to_physical(screen(), found);
  // A pixel either way for the rounding of a place between scales.
  return (kept.x != from.x || kept.y != from.y) && std::abs(kept.x - there.x()) <= 1 &&
         std::abs(kept.y - there.y()) <= 1;
}

void PageWindow::moved_to(QPoint place, bool kept_by_manager) {
  const bool by_others = placed_ && place != *placed_;
  placed_ = place;
  if (on_moved_) on_moved_();
  if (by_others && on_moved_by_others_) on_moved_by_others_(kept_by_manager);
}

void PageWindow::placed(QPoint client) {
  placed_ = client;
  ++place_serial_;
}

void PageWindow::follow_scale() {
  if (!same_size_at_every_scale_) return;
  const qreal r = devicePixelRatioF();
  if (scale_ == 0 || r == scale_) return;
  // The window system keeps a window's pixels when it goes to a screen of
  // another scale, which would leave the page with half or twice its room
  // (and store that size): the window gets the size it had back.
  scale_ = r;
  rescaling_ = true;
  QMetaObject::invokeMethod(this, [this, keep = size_at_scale_] {
    rescaling_ = false;
    if (size() != keep) resize(keep);
  }, Qt::QueuedConnection);
}

void PageWindow::resizeEvent(QResizeEvent* event) {
  QWebEngineView::resizeEvent(event);
  follow_scale();
  if (same_size_at_every_scale_ && !rescaling_) {
    scale_ = devicePixelRatioF();
    size_at_scale_ = size();
  }
  if (on_resized_) on_resized_();
}

void PageWindow::closeEvent(QCloseEvent* event) {
  if (on_close_request_ && on_close_request_()) {
    event->ignore();
    return;
  }
  QWebEngineView::closeEvent(event);
}

void PageWindow::set_on_top(bool on_top) {
  // QWidget::setWindowFlags would unmap the window and make a new native one;
  // the window system's own state keeps the page and the place.
  if (x11_set_above(windowHandle(), on_top)) return;
  if (QWindow* w = windowHandle()) w->setFlag(Qt::WindowStaysOnTopHint, on_top);
}

QPoint PageWindow::place() const {
  const QPoint client = placed_.value_or(geometry().topLeft());
  if (frameless_) return client;
  const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  return client - QPoint(frame.left(), frame.top());
}

void PageWindow::put_at(QPoint top_left) {
  if (frameless_) {
    place_client_area(top_left, asked_size());
  } else {
    move(top_left);
    placed(geometry().topLeft());
  }
}

void PageWindow::place_client_area(QPoint top_left, QSize size) {
  placed(top_left);
  // A fixed-size window (the pet) keeps its size fixed: widening the limits
  // first lets the place and the size change in one request. The limits
  // close on the new size only once the window system reports that size: a
  // window manager may take a property's changes before a request sent
  // between them (openbox merges them into the last one), and limits fixed
  // at the new size while it still has the old one make it resize the
  // window itself, from its top edge, and move a window that then reaches
  // past the screen's edge: the window would stand, for a moment, where
  // the program never put it, and be read there. The limits,
  // not size(), say what it is fixed at: size() can still hold an earlier
  // size the window system echoes back, and a geometry inside limits left
  // at an older size would be clamped to it.
  const bool fixed = fixing_ || minimumSize() == maximumSize();
  const bool refix = fixed && (minimumSize() != size || maximumSize() != size);
  if (refix) {
    setMinimumSize(minimumSize().boundedTo(size));
    setMaximumSize(maximumSize().expandedTo(size));
  }
  const bool same_size = geometry().size() == size;
  setGeometry(QRect(top_left, size));
  // Qt moves a window whose size it thinks unchanged at its native window's
  // size, which can still be an earlier one the window system reported;
  // with the limits open that size would be taken.
  if (QWindow* native = windowHandle(); same_size && native && native->handle() && native->geometry().size() != size)
    native->setGeometry(QRect(top_left, size));
  if (!refix) return;
  fixing_ = size;
  // A window the window manager does not hold yet, or a window system that
  // reports nothing here, has nothing to wait for.
  if (!isVisible() || !windowHandle() || !windowHandle()->handle() ||
      QGuiApplication::platformName() != QLatin1String("xcb"))
    fix_size();
}

void PageWindow::fix_size() {
  if (!fixing_) return;
  const QSize size = *std::exchange(fixing_, std::nullopt);
  setFixedSize(size);
}

void PageWindow::take_place_from_server() {
  if (!isVisible()) return;
  const auto origin = x11_client_origin(windowHandle());
  if (!origin) return;
  const QPoint truth = to_logical(*origin);
  const QPoint now = placed_.value_or(geometry().topLeft());
  if (truth == now && geometry().topLeft() == now) return;
  if (geometry().topLeft() != truth) setGeometry(QRect(truth, size()));
  moved_to(truth);
}

QSize PageWindow::asked_size() const {
  if (fixing_) return *fixing_;
  return minimumSize() == maximumSize() ? minimumSize() : size();
}

void PageWindow::show_passive() {
  // Minimized (by the user, or by a window manager that hid it), it comes
  // back as it was: also a hidden window keeps the state, and would be
  // mapped minimized.
  if (windowState().testFlag(Qt::WindowMinimized)) setWindowState(windowState() & ~Qt::WindowMinimized);
  if (isVisible()) return;
  showing_passively_ = true;
  show();
  showing_passively_ = false;
}

void PageWindow::take_focus() {
  show();
  accept_focus(true);
  raise();
  activateWindow();
}

}  // namespace nilora::shell
