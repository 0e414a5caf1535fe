#include "window_registry.h"

#include <QGuiApplication>
#include <QPoint>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <utility>

#include "gui_gate.h"
#include "page_window.h"
#include "screens.h"
#include "workspace_window.h"
#include "desktop/tray.h"
#include "desktop/workspace.h"

namespace nilora::shell {

namespace {

constexpr int kPetWidth = 280;
constexpr int kPetHeight = 340;

// For this long after the X server told of a change of the screens, a sticky
// note's move that is not the user's drag is the window manager's for the
// new screens; the notes are put back this long after such a move.
constexpr int kNotesFollowScreenMs = 3000;
constexpr int kNotesMoveBackMs = 50;

Monitor monitor_from(QScreen* s) {
  const Rect a = work_area_of(s);
  return Monitor{a.x, a.y, a.width, a.height, s->devicePixelRatio()};
}

bool is_wayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

AppError no_window(std::string_view label) { return AppError::framework("no window " + std::string(label)); }
AppError closing() { return AppError::framework("the program is closing"); }

// Shows a window in front, taking the keyboard focus only when asked.
void bring_forward(PageWindow* w, bool focus) {
  if (focus) {
    w->take_focus();
  } else {
    w->show_passive();
  }
}

// Only a plain page word reaches the page's script; the core sends no other.
bool plain_word(std::string_view word) {
  if (word.empty() || word.size() > 32) return false;
  for (char c : word)
    if (c < 'a' || c > 'z') return false;
  return true;
}

}  // namespace

WindowRegistry::WindowRegistry(GuiGate& gate, QWebEngineProfile* profile, PageBridge::Dispatch dispatch,
                               QObject* parent)
    : QObject(parent), gate_(gate), profile_(profile), dispatch_(std::move(dispatch)) {
  notes_timer_ = new QTimer(this);
  notes_timer_->setSingleShot(true);
  connect(notes_timer_, &QTimer::timeout, this, [this] {
    if (gate_.running()) keep_notes_inside();
  });
}

WindowRegistry::~WindowRegistry() { delete_windows(); }

void WindowRegistry::delete_windows() {
  for (auto& [label, w] : windows_) delete w;
  windows_.clear();
}

PageWindow* WindowRegistry::add(const std::string& label, const WindowOptions& options) {
  assert_gui_thread("WindowRegistry::add");
  auto* w = new PageWindow(profile_, options, dispatch_);
  windows_.emplace(label, w);
  {
    std::lock_guard lock(visible_mutex_);
    visible_[label] = false;
  }
  w->on_visibility([this, label](bool visible) {
    std::lock_guard lock(visible_mutex_);
    if (auto it = visible_.find(label); it != visible_.end()) it->second = visible;
  });
  return w;
}

PageWindow* WindowRegistry::create_pet_window() {
  assert_gui_thread("WindowRegistry::create_pet_window");
  WindowOptions o;
  o.label = QStringLiteral("pet");
  o.page = QStringLiteral("pet.html");
  o.title = QStringLiteral("Nilo");
  o.width = kPetWidth;
  o.height = kPetHeight;
  o.transparent = true;
  o.frameless = true;
  o.always_on_top = true;
  o.skip_taskbar = true;
  // An ordinary window, as the sticky notes are: a tool window is transient
  // for the program's group, and a window manager that minimizes a group's
  // transients while none of its main windows shows (kwin) would take Nilo
  // away when it shows at the same time as a sticky note.
  o.transient_tool = false;
  // A helper off the taskbar is at hand on every virtual desktop; its
  // bubbles, menu and quick input are inside its window.
  o.all_desktops = true;
  // Showing the pet never takes the focus from the user's work; opening its
  // menu or quick input does.
  o.focus_when_used = true;
  o.resizable = false;
  return add("pet", o);
}

PageWindow* WindowRegistry::window(std::string_view label) const {
  assert_gui_thread("WindowRegistry::window");
  const auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

void WindowRegistry::forget(const std::string& label) {
  {
    std::lock_guard lock(visible_mutex_);
    visible_.erase(label);
  }
  note_places_.erase(label);
  const auto it = windows_.find(label);
  if (it == windows_.end()) return;
  PageWindow* w = it->second;
  windows_.erase(it);
  w->on_visibility({});
  w->deleteLater();
}

void WindowRegistry::deliver(const QString& event, const QString& target, const QString& payload) {
  assert_gui_thread("WindowRegistry::deliver");
  for (auto& [label, w] : windows_)
    if (target == QLatin1String("*") || target == w->label()) w->bridge()->deliver(event, payload);
}

void WindowRegistry::retitle(std::string_view language) {
  assert_gui_thread("WindowRegistry::retitle");
  // The pet window's title is the same in both languages.
  const QString sticky = QString::fromUtf8(sticky_title(language).data());
  const QString workspace = QString::fromUtf8(workspace_title(language).data());
  for (auto& [label, w] : windows_) {
    if (label.starts_with("sticky-")) w->setWindowTitle(sticky);
    else if (label == kWorkspaceLabel) w->setWindowTitle(workspace);
  }
}

void WindowRegistry::screens_changing() {
  screens_changed_.start();
  // Once more after the window manager has moved its windows for the new
  // screens, which it does in its own time (i3 within a second or two on a
  // busy machine).
  notes_timer_->start(kNotesFollowScreenMs);
}

void WindowRegistry::note_moved(const std::string& label, QPoint place) {
  NotePlace& p = note_places_[label];
  if (p.kept == place) return;
  const bool users = !screens_changed_.isValid() || screens_changed_.elapsed() >= kNotesFollowScreenMs ||
                     (button_down_ && button_down_());
  if (users) {
    p.users = place;
    p.kept.reset();
    return;
  }
  // The window manager's move for the new screens: the note goes back where
  // the user left it, once the burst of moves is over.
  QTimer::singleShot(kNotesMoveBackMs, this, [this] {
    if (gate_.running()) keep_notes_inside();
  });
}

void WindowRegistry::keep_notes_inside() {
  std::vector<Rect> areas;
  for (QScreen* s : QGuiApplication::screens()) areas.push_back(work_area_of(s));
  if (areas.empty()) return;
  const auto inside = [](const Rect& r, const Rect& a) {
    return r.x >= a.x && r.y >= a.y && int64_t{r.x} + r.width <= int64_t{a.x} + a.width &&
           int64_t{r.y} + r.height <= int64_t{a.y} + a.height;
  };
  // How far a point is from an area, squared (0 inside it).
  const auto distance = [](int64_t px, int64_t py, const Rect& a) {
    const int64_t dx = px < a.x ? a.x - px : px >= int64_t{a.x} + a.width ? px - (int64_t{a.x} + a.width - 1) : 0;
    const int64_t dy = py < a.y ? a.y - py : py >= int64_t{a.y} + a.height ? py - (int64_t{a.y} + a.height - 1) : 0;
    return dx * dx + dy * dy;
  };
  for (auto& [label, w] : windows_) {
    if (!label.starts_with("sticky-") || !w->isVisible()) continue;
    const Rect now = to_physical(w->screen(), QRect(w->place(), w->frameGeometry().size()));
    // From where the user left it, which a window manager's move for new
    // screens does not change.
    NotePlace& place = note_places_[label];
    Rect r = now;
    if (place.users) {
      r.x = place.users->x();
      r.y = place.users->y();
    }
    if (!std::any_of(areas.begin(), areas.end(), [&](const Rect& a) { return inside(r, a); })) {
      const int64_t cx = int64_t{r.x} + r.width / 2, cy = int64_t{r.y} + r.height / 2;
      const Rect& a = *std::min_element(areas.begin(), areas.end(), [&](const Rect& p, const Rect& q) {
        return distance(cx, cy, p) < distance(cx, cy, q);
      });
      r = kept_inside(r, a);
    }
    if (r.x == now.x && r.y == now.y) continue;
    place.kept = QPoint(r.x, r.y);
    w->put_at(to_logical(QPoint(r.x, r.y)));
  }
}

void WindowRegistry::restore_minimized() {
  for (auto& [label, w] : windows_) {
    if (label != "pet" && !label.starts_with("sticky-")) continue;
    // The widget's own visibility, which only the program's shows and hides
    // change: Qt tells of a window manager's minimizing as a hide, which the
    // visibility reported for the label follows, and which may come before
    // or after the manager leaves the desk (openbox minimizes the program's
    // windows when the user turns to one of theirs to end it).
    if (!w->isVisible()) continue;
    if (w->isMinimized()) {
      w->show_passive();
    } else if (!x11_viewable(w->windowHandle())) {
      // Unmapped by the window manager behind the program's back (openbox
      // shows only the window the user turned to): mapped anew, as a
      // window the program shows.
      w->hide();
      w->show_passive();
    }
  }
}

std::vector<std::string> WindowRegistry::sticky_windows() { return labels_with_prefix("sticky-"); }

Status WindowRegistry::destroy_window(std::string_view label) {
  {
    std::lock_guard lock(visible_mutex_);
    const auto it = visible_.find(label);
    if (it == visible_.end()) return {};
    visible_.erase(it);
  }
  // The window itself goes on the GUI thread, as forget() takes it.
  QMetaObject::invokeMethod(this, [this, l = std::string(label)] { forget(l); }, Qt::QueuedConnection);
  return {};
}

void WindowRegistry::set_visible(std::string_view label, bool visible) {
  {
    std::lock_guard lock(visible_mutex_);
    const auto it = visible_.find(label);
    if (it == visible_.end()) return;  // no such window: nothing to report
    it->second = visible;
  }
  QMetaObject::invokeMethod(
      this,
      [this, l = std::string(label), visible] {
        PageWindow* w = window(l);
        if (!w) return;
        if (visible)
          w->show_passive();
        else
          w->hide();
      },
      Qt::QueuedConnection);
}

Status WindowRegistry::show(std::string_view label) {
  set_visible(label, true);
  return {};
}

Status WindowRegistry::hide(std::string_view label) {
  set_visible(label, false);
  return {};
}

bool WindowRegistry::is_visible(std::string_view label) {
  std::lock_guard lock(visible_mutex_);
  const auto it = visible_.find(label);
  return it != visible_.end() && it->second;
}

// Window calls from other threads are refused as soon as the program ends:
// none opens or moves a window on the way out.

Result<std::vector<Monitor>> WindowRegistry::monitors() {
  return gate_.call<Result<std::vector<Monitor>>>(
      this,
      [] {
        std::vector<Monitor> out;
        for (QScreen* s : QGuiApplication::screens()) out.push_back(monitor_from(s));
        return Result<std::vector<Monitor>>(std::move(out));
      },
      fail(closing()), Stage::ending);
}

std::optional<Monitor> WindowRegistry::monitor_of(std::string_view label) {
  return gate_.call<std::optional<Monitor>>(
      this,
      [this, l = std::string(label)]() -> std::optional<Monitor> {
        PageWindow* w = window(l);
        if (!w || !w->screen()) return std::nullopt;
        return monitor_from(w->screen());
      },
      std::nullopt, Stage::ending);
}

std::optional<Monitor> WindowRegistry::primary_monitor() {
  return gate_.call<std::optional<Monitor>>(
      this,
      []() -> std::optional<Monitor> {
        QScreen* s = QGuiApplication::primaryScreen();
        if (!s) return std::nullopt;
        return monitor_from(s);
      },
      std::nullopt, Stage::ending);
}

bool WindowRegistry::exists(std::string_view label) {
  std::lock_guard lock(visible_mutex_);
  return visible_.contains(label);
}

std::vector<std::string> WindowRegistry::labels_with_prefix(std::string_view prefix) {
  std::vector<std::string> out;
  std::lock_guard lock(visible_mutex_);
  for (const auto& [label, visible] : visible_)
    if (label.starts_with(prefix)) out.push_back(label);
  return out;
}

Status WindowRegistry::create(const PageWindowSpec& spec) {
  // By value: the gate may answer the caller "closed" while this still waits
  // to run.
  return gate_.call<Status>(
      this,
      [this, spec]() -> Status {
        if (window(spec.label)) return fail(AppError::framework("a window " + spec.label + " is open already"));
        WindowOptions o;
        o.label = QString::fromStdString(spec.label);
        o.page = QString::fromStdString(spec.page);
        o.title = QString::fromStdString(spec.title);
        o.width = spec.width;
        o.height = spec.height;
        o.min_width = spec.min_width;
        o.min_height = spec.min_height;
        o.frameless = !spec.framed;
        o.always_on_top = spec.on_top;
        o.skip_taskbar = !spec.framed;
        // Sticky notes are on every virtual desktop, like the pet, and stay
        // on the screen like notes on a desk whichever program is active;
        // they take the focus when the user turns to them.
        o.all_desktops = !spec.framed;
        // Off the taskbar, a sticky note is an ordinary window, as the pet is.
        o.transient_tool = false;
        o.focus_when_used = !spec.framed;
        o.resizable = true;
        o.same_size_at_every_scale = !spec.framed;
        const std::string label = spec.label;
        PageWindow* w = add(label, o);
        // The page records its place a moment after the user stops moving.
        w->on_moved([this, w, label] {
          const QPoint p = to_physical(w->screen(), w->place());
          if (label.starts_with("sticky-")) note_moved(label, p);
          w->bridge()->deliver(QStringLiteral("window://moved"),
                               QStringLiteral("{\"x\":%1,\"y\":%2}").arg(p.x()).arg(p.y()));
        });
        w->on_resized([w] {
          const qreal r = w->devicePixelRatioF();
          w->bridge()->deliver(QStringLiteral("window://resized"), QStringLiteral("{\"width\":%1,\"height\":%2}")
                                                                       .arg(qRound(w->width() * r))
                                                                       .arg(qRound(w->height() * r)));
        });
        w->on_close_request(
            [this, label, framed = spec.framed] { return close_request_ && close_request_(label, framed); });
        if (spec.position) w->put_at(to_logical(QPoint(spec.position->x, spec.position->y)));
        else if (spec.centred) centre_window(w);
        bring_forward(w, spec.focus);
        return {};
      },
      fail(closing()), Stage::ending);
}

Status WindowRegistry::open_or_turn(const PageWindowSpec& spec, std::string_view fragment) {
  if (!plain_word(fragment)) return fail(AppError::framework("not a page name"));
  return gate_.call<Status>(
      this,
      [this, spec, word = QString::fromUtf8(fragment.data(), static_cast<qsizetype>(fragment.size()))]() -> Status {
        PageWindow* w = window(spec.label);
        // Still on the GUI thread, so nothing can make the window meanwhile.
        if (!w) return create(spec);
        w->page()->runJavaScript(QStringLiteral("window.location.hash = '%1'").arg(word));
        if (w->isMinimized()) w->showNormal();
        w->show();
        w->raise();
        w->activateWindow();
        return {};
      },
      fail(closing()), Stage::ending);
}

Status WindowRegistry::raise(std::string_view label, bool focus) {
  return gate_.call<Status>(
      this,
      [this, l = std::string(label), focus]() -> Status {
        PageWindow* w = window(l);
        if (!w) return fail(no_window(l));
        if (w->isMinimized()) w->showNormal();
        bring_forward(w, focus);
        return {};
      },
      fail(closing()), Stage::ending);
}

Status WindowRegistry::set_on_top(std::string_view label, bool on_top) {
  return gate_.call<Status>(
      this,
      [this, l = std::string(label), on_top]() -> Status {
        PageWindow* w = window(l);
        if (!w) return fail(no_window(l));
        w->set_on_top(on_top);
        return {};
      },
      fail(closing()), Stage::ending);
}

Result<WindowGeometry> WindowRegistry::geometry(std::string_view label) {
  return gate_.call<Result<WindowGeometry>>(
      this,
      [this, l = std::string(label)]() -> Result<WindowGeometry> {
        PageWindow* w = window(l);
        if (!w) return fail(no_window(l));
        WindowGeometry g;
        const qreal r = w->devicePixelRatioF();
        // Wayland keeps window positions to itself; only the size is known.
        if (!is_wayland()) {
          const QPoint p = to_physical(w->screen(), w->place());
          g.position = Point{p.x(), p.y()};
        }
        g.inner_width = static_cast<int32_t>(std::lround(w->width() * r));
        g.inner_height = static_cast<int32_t>(std::lround(w->height() * r));
        g.scale = r;
        g.visible = w->isVisible();
        g.minimized = w->isMinimized();
        return g;
      },
      fail(closing()), Stage::ending);
}

Status WindowRegistry::resize(std::string_view label, int32_t width, int32_t height) {
  return gate_.call<Status>(
      this,
      [this, l = std::string(label), width, height]() -> Status {
        PageWindow* w = window(l);
        if (!w) return fail(no_window(l));
        w->resize(width, height);
        return {};
      },
      fail(closing()), Stage::ending);
}

// Not a gate call: the page answers when it has stored, which may be never,
// so the caller waits at most `limit`, and the GUI thread only asks.
bool WindowRegistry::request_save(std::string_view label, std::chrono::milliseconds limit) {
  if (!gate_.running()) return false;
  auto answered = std::make_shared<std::promise<bool>>();
  auto result = answered->get_future();
  auto once = std::make_shared<std::once_flag>();
  auto answer = [answered, once](bool ok) { std::call_once(*once, [&] { answered->set_value(ok); }); };
  QMetaObject::invokeMethod(
      this,
      [this, l = std::string(label), answer] {
        PageWindow* w = window(l);
        if (!w) return answer(false);
        w->bridge()->request_save([answer] { answer(true); });
      },
      Qt::QueuedConnection);
  if (QThread::currentThread() == thread()) return false;  // the GUI thread cannot wait for itself
  return result.wait_for(limit) == std::future_status::ready && result.get();
}

}  // namespace nilora::shell
