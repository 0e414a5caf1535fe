#pragma once
// A window showing one of our own pages with its bridge. Its page may load
// only our own origin: every other navigation and every new window is refused.

#include <QWebEnginePage>
#include <QWebEngineView>
#include <QElapsedTimer>

#include <cstdint>
#include <optional>

#include "page_bridge.h"
#include "x11_window.h"

class QWebChannel;
class QWebEngineProfile;

namespace nilora::shell {

class GuardedPage final : public QWebEnginePage {
  Q_OBJECT
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override;
};

struct WindowOptions {
  QString label;
  QString page;  // "pet.html", "settings.html#general", ...
  QString title;
  int width = 800;
  int height = 600;
  bool transparent = false;
  bool frameless = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  // Only for a window off the taskbar (skip_taskbar); a framed window
  // ignores it. True: a tool window of the program's (Qt::Tool, type UTILITY
  // and transient for the program's group), which some window managers hide
  // while another program is active or minimize with the group. False: an
  // ordinary window (type NORMAL first) that asks to be off the taskbar and
  // the pager through its states, and lists UTILITY after NORMAL so that
  // tiling managers still float it.
  bool transient_tool = true;
  bool all_desktops = false;  // on every virtual desktop, as the user's helpers are
  // Takes the keyboard focus only when the user presses on it or the program
  // asks for it (take_focus); a window manager that focuses what it maps or
  // what is left on a desktop passes it by.
  bool focus_when_used = false;
  bool resizable = true;
  // Keeps its size in the page's units on a screen of another scale, as a
  // window of the desktop's own does; the window system keeps the pixels.
  bool same_size_at_every_scale = false;
  int min_width = 0;  // logical pixels; 0: none
  int min_height = 0;
};

class PageWindow final : public QWebEngineView {
  Q_OBJECT
 public:
  PageWindow(QWebEngineProfile* profile, const WindowOptions& options, PageBridge::Dispatch dispatch);
  ~PageWindow() override;

  const QString& label() const { return label_; }
  PageBridge* bridge() const { return bridge_; }

  // Shows without taking the focus from the window the user works in.
  void show_passive();
  // Shows in front with the keyboard focus.
  void take_focus();
  // Told of every change of visibility, also the user's own (closing).
  void on_visibility(std::function<void(bool)> callback) { on_visibility_ = std::move(callback); }
  // Told of every move of the window, also the user's own (dragging).
  void on_moved(std::function<void()> callback) { on_moved_ = std::move(callback); }
  // Told, after on_moved, of a move the program did not ask for: the user's
  // or the window manager's; true for a window manager that kept the window
  // it mapped inside its work area (see check_place).
  void on_moved_by_others(std::function<void(bool kept_in_work_area)> callback) {
    on_moved_by_others_ = std::move(callback);
  }
  void on_resized(std::function<void()> callback) { on_resized_ = std::move(callback); }
  // Asked on every close request (the window manager's close button, the
  // page's own close); answering true keeps the window open.
  void on_close_request(std::function<bool()> callback) { on_close_request_ = std::move(callback); }
  // Stacks the window above others, or not, without making it anew.
  void set_on_top(bool on_top);
  // Where the window stands, logical pixels: a frameless window's client
  // area (what the user sees of it), an ordinary window's frame. put_at
  // places the same corner, so a stored place comes back exactly.
  QPoint place() const;
  bool frameless() const { return frameless_; }
  void put_at(QPoint top_left);
  // Puts the client area (not the frame) at `top_left` with `size` in one
  // geometry change, which the window manager applies as one.
  void place_client_area(QPoint top_left, QSize size);
  // Takes the place the X server has for the client area when Qt's record
  // says otherwise (a move Qt made for a screen that went, a size change it
  // sent without the place it thought the window had already): the window
  // is where it is seen. Off X11 nothing changes.
  void take_place_from_server();
  // The client area's size as last asked, logical pixels, at once; a
  // fixed-size window's limits hold it once the window system has it, its
  // geometry follows the window system's answers, which can still echo an
  // earlier size for a moment.
  QSize asked_size() const;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool nativeEvent(const QByteArray& type, void* message, qintptr* result) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // Where the program last put the client area, or where the user or the
  // window manager moved it since; see moveEvent.
  void placed(QPoint client);
  void check_place(uint64_t serial);
  // While the window settles after a show: a frameless window that the
  // window manager offset by a frame it draws none of goes back at once,
  // judged by where the X server has it now.
  void answer_offset();
  // The window is at `place`, which the program did not ask for unless it is
  // where the program put it: told to those who listen.
  // `kept_by_manager`: see kept_in_work_area.
  void moved_to(QPoint place, bool kept_by_manager = false);
  // Whether the window, asked for at `asked`, was found at `found` because
  // the window manager moved it just inside the work area it publishes.
  bool kept_in_work_area(QPoint asked, QPoint found) const;
  // With focus_when_used: whether the window manager may give the window the
  // keyboard focus (the input hint of its WM_HINTS).
  void accept_focus(bool accept);
  // Closes a fixed-size window's limits on the size it was last given.
  void fix_size();
  // With same_size_at_every_scale: on a screen of another scale, the window
  // is given back the size it had in the page's units.
  void follow_scale();

  QString label_;
  GuardedPage* page_;
  QWebChannel* channel_;
  PageBridge* bridge_;
  std::function<void(bool)> on_visibility_;
  std::function<void()> on_moved_;
  std::function<void(bool)> on_moved_by_others_;
  std::function<void()> on_resized_;
  std::function<bool()> on_close_request_;
  X11MapHints hints_;
  bool showing_passively_ = false;  // inside show_passive
  bool frameless_ = false;
  bool focus_when_used_ = false;
  bool same_size_at_every_scale_ = false;
  qreal scale_ = 0;   // the scale the window's size was last taken at; 0 before the first
  QSize size_at_scale_;  // that size, logical pixels
  bool rescaling_ = false;  // the size for a new scale is on its way
  QWindow* scale_watched_ = nullptr;  // the native window whose screen changes are heard
  std::optional<QPoint> placed_;
  uint64_t place_serial_ = 0;
  bool offset_look_queued_ = false;
  int put_backs_ = 0;  // in this showing, by answer_offset
  QElapsedTimer shown_;
  // A fixed-size window's new size while its limits still hold the old one
  // too, until the window system reports the new size (place_client_area).
  std::optional<QSize> fixing_;
};

}  // namespace nilora::shell
