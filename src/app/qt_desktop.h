#pragma once
// The desktop as Qt sees it, in physical pixels: the screens, the pet window's
// place and size, the cursor and the left button. Qt works in device-
// independent pixels per screen; the conversion to the physical pixels the
// core uses is screens.h's.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/desktop.h"
#include "root_watch.h"

class QScreen;
class QTimer;
class QWindow;

namespace nilora::shell {

class GuiGate;
class PageWindow;

class QtDesktop final : public QObject, public Desktop, public QAbstractNativeEventFilter {
  Q_OBJECT
 public:
  // `pet` answers the pet window (GUI thread only), null when there is none.
  // Made on the GUI thread. Calls from other threads go through `gate` and
  // are answered as closed once it has ended.
  QtDesktop(GuiGate& gate, std::function<PageWindow*()> pet, QObject* parent = nullptr);
  ~QtDesktop() override;

  Result<std::vector<Screen>> screens() override;
  Result<std::optional<Screen>> primary_screen() override;
  bool has_pet() override;
  Result<bool> pet_visible() override;
  Result<WindowPoint> pet_position() override;
  Result<WindowSize> pet_size() override;
  Result<double> pet_scale() override;
  Result<PetFrame> pet_frame() override;
  Result<std::optional<Screen>> pet_screen() override;
  Status move_pet(WindowPoint to) override;
  Status refit_pet(WindowPoint to, WindowSize size) override;
  void movement_over() override;
  Result<Cursor> cursor() override;
  bool left_button_down() override;

  // GUI thread. The windows of ours that are not the user's work (the pet,
  // the workspace): the focus is never given back to them.
  void set_not_user_work(std::function<bool(uint32_t)> test) { not_user_work_ = std::move(test); }
  // GUI thread. Told when the user turns to another window, or the active
  // window goes into or out of full screen (its _NET_WM_STATE), is hidden or
  // closes, as the X server reports it: the user's context has changed.
  void on_active_window_change(std::function<void()> callback) { on_active_change_ = std::move(callback); }
  // GUI thread. Told when the room the dock windows reserve changes, which
  // makes the floor on X11 and which Qt hears nothing of where the window
  // manager publishes no work area (i3) or one that is not the monitor's (a
  // panel on one of two monitors; xfwm4 after a change of the screen's
  // size): a dock that its program maps or unmaps (i3bar's mode changes),
  // that comes or goes, or that changes its struts. Learns the docks there
  // are now first, untold.
  void on_docks_change(std::function<void()> callback);
  // GUI thread. Told as soon as the X server reports that the screen changed
  // its size (RandR), before Qt has caught up with its own screens, which it
  // may do much later.
  void on_screen_resize(std::function<void()> callback) { on_screen_resize_ = std::move(callback); }
  // GUI thread. Told at once of each RandR report of a change of the
  // screens or the monitors, before Qt or the window manager has acted on
  // it (the window manager's moves for the new screens come after it).
  void on_screen_report(std::function<void()> callback) { on_screen_report_ = std::move(callback); }
  // GUI thread. Told when the window manager stops showing the desktop
  // (_NET_SHOWING_DESKTOP back to 0): windows it minimized for that stay
  // minimized under some managers (metacity, icewm) until the user acts.
  // Told too when the user turns to a window of theirs while the manager
  // goes on saying it shows the desktop (icewm after a click on a taskbar
  // button): the user works at their windows again.
  void on_desktop_left(std::function<void()> callback) { on_desktop_left_ = std::move(callback); }
  // GUI thread: whether the window manager shows the desktop now (asks the
  // X server). False off X11.
  bool showing_desktop();
  // GUI thread: whether the user sees their windows rather than the bare
  // desk: the desktop is not shown, or a window of theirs is active and on
  // the screen all the same.
  bool desk_left();
  // GUI thread: whether `window` (an X window id) has the keyboard focus, as
  // the window manager says (_NET_ACTIVE_WINDOW). False off X11.
  bool is_active(uint32_t window);
  // GUI thread: whether `window` has the X server's keyboard focus now
  // (GetInputFocus), which Qt and the window manager may not have told yet.
  bool has_input_focus(uint32_t window);
  // GUI thread: the window of the user's that had the focus last, other than
  // ours, gets it back (when it is still on the screen). Asked of the window
  // manager after a window of ours that had the focus went away, whatever
  // window the manager chose on its own meanwhile.
  void give_focus_back();

  // GUI thread: the window manager moves `window` with the pointer, as a
  // title bar's drag does, while the left button stays down. False when the
  // button is already up (the page asked late, on a busy machine) or the
  // window manager cannot; the window then stays where it is.
  bool start_drag(QWindow* window);

  // Hears the X server's reports of the pet window's glide moves before Qt,
  // and the window manager's changes of the active window.
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 private:
  // A movement's frames, about 60 a second, go to the X server straight from
  // the mover's thread. Through Qt each move cost the GUI thread four round
  // trips to the X server (Qt asks the window's place and frame anew after
  // every report) and a geometry update of the web view; Qt now hears of the
  // glide once, where it ends. Reports of the glide's own moves are held back
  // from Qt; any other report (the user's drag, the window manager) ends the
  // glide and goes to Qt as it is.
  struct Glide {
    bool active = false;
    uint32_t window = 0;
    uint16_t width = 0, height = 0;  // physical pixels
    WindowPoint place;               // where the last move put the window
    // The window's size and scale as the glide began: a refit ends the glide
    // first, and a change by anyone else ends it as it is heard, so these
    // hold while it runs, answered without a trip to the GUI thread (a
    // movement reads them every few frames).
    WindowSize size;
    double scale = 1.0;
    std::array<WindowPoint, 64> sent{};  // the latest moves (a second's worth), whose reports may still come
    size_t count = 0;
    std::chrono::steady_clock::time_point last;
  };
  // The error a call answers once the program is closing.
  static AppError closing();
  // The move sent as part of a glide; none when the window cannot glide (then
  // Qt moves it).
  std::optional<Status> glide_to(WindowPoint to);
  // GUI thread: Qt is told where the glide left the window.
  void end_glide();
  // Any thread. When `window` at `to` with `size` (physical pixels) would
  // reach beyond the work area the window manager publishes, asks the
  // manager itself to move it there (EWMH _NET_MOVERESIZE_WINDOW) and answers
  // true; otherwise sends nothing and answers false, and the caller moves the
  // window as usual.
  bool move_beyond_work_area(uint32_t window, WindowPoint to, WindowSize size);
  // The work area the window manager publishes, as last heard; under mutex_.
  std::optional<Rect> published_area_;
  uint32_t net_workarea_ = 0, net_moveresize_window_ = 0;  // the atoms

  // The active window as the window manager names it; 0 for none.
  uint32_t active_window();

  GuiGate& gate_;
  std::function<PageWindow*()> pet_;
  // GUI thread: the property changes of the active window are heard from
  // here on (those of the one before no more).
  void watch_active_window(uint32_t window);

  // GUI thread: the docks' room looked at again once a burst of reports is
  // over; told when it changed.
  void docks_may_have_changed();
  // GUI thread: a child of the root window was made, mapped, unmapped or
  // ended; a dock may have come or gone.
  void root_child_changed(uint8_t kind, uint32_t window);
  void check_docks();
  std::function<void()> on_docks_change_;
  QTimer* dock_timer_ = nullptr;  // GUI thread: the look once the reports stop
  std::vector<uint32_t> docks_;  // GUI thread: the windows with struts, and the top-level windows that hold them
  std::vector<std::optional<Rect>> dock_areas_;  // GUI thread: the work areas they leave, one a screen
  // Whether Qt itself hears the root window's children's maps and unmaps;
  // when not, those reports are this class's alone.
  bool qt_hears_root_children_ = false;
  // Hears them otherwise, away from the GUI thread (declared after what its
  // reports use, so it ends first).
  std::unique_ptr<RootChildrenWatch> root_children_;
  uint32_t net_wm_strut_ = 0, net_wm_strut_partial_ = 0;  // the atoms

  // GUI thread: the screen's size looked at once a burst of RandR reports
  // has been handled; told when it changed.
  void check_screen_size();
  std::function<void()> on_screen_resize_;
  std::function<void()> on_screen_report_;
  QTimer* screen_timer_ = nullptr;
  std::optional<QSize> screen_size_;  // GUI thread: the X screen's size last seen
  uint8_t randr_first_event_ = 0;     // the RandR extension's first event; 0 without it

  // GUI thread: a drag of `window` started by start_drag is looked after
  // until the button is let go; then a move the window manager still makes
  // (it took the request once the button was up already) is called off.
  void watch_drag_end(uint32_t window);
  QTimer* drag_timer_ = nullptr;  // GUI thread: looks at the button while a drag lasts
  uint32_t dragged_ = 0;          // GUI thread: the window start_drag handed to the manager
  std::chrono::steady_clock::time_point drag_began_;
  uint32_t net_wm_moveresize_ = 0;  // the atom

  // A client message of `type` about `window` to the window manager, sent
  // to the root window as EWMH has it.
  void tell_window_manager(uint32_t window, uint32_t type, const std::array<uint32_t, 5>& data);

  // Whether `window` is one of the program's own (made on Qt's connection).
  bool ours(uint32_t window) const;
  // GUI thread: when the window manager has marked our mapped `window` as
  // asking for attention, asks it to take the mark away.
  // `tries` more looks, 100 ms apart, while the window is mapped but its
  // frame not yet.
  void drop_attention(uint32_t window, int tries = 10);
  uint32_t net_wm_state_demands_attention_ = 0;  // the atom

  std::function<void()> on_desktop_left_;
  uint32_t net_showing_desktop_ = 0;  // the atom
  // GUI thread: whether `window` is another program's, active and shown.
  bool user_window_in_view(uint32_t window);
  // GUI thread: the user turned to `active`; tells on_desktop_left when the
  // window manager still says it shows the desktop.
  void turned_from_desk(uint32_t active);

  // GUI thread: whether `window` has the _NET_WM_STATE `state` now.
  bool has_state(uint32_t window, uint32_t state);
  // GUI thread: the full-screen window the user turned away from (to the
  // bare desk of another monitor, say), still heard, since its end of full
  // screen or its close ends what hides Nilo whatever window is active then;
  // 0 for none.
  uint32_t left_fullscreen_ = 0;
  uint32_t net_wm_state_fullscreen_ = 0;  // the atom
  // GUI thread: the user turned from `before` to `active`; `before` is kept
  // heard while it is full screen, in place of the one kept so far.
  void keep_hearing_fullscreen(uint32_t before, uint32_t active);
  // GUI thread: the window kept heard is heard no more.
  void stop_hearing_fullscreen();
  std::function<bool(uint32_t)> not_user_work_;
  std::function<void()> on_active_change_;
  uint32_t net_active_window_ = 0;  // the atom
  uint32_t net_wm_state_ = 0;       // the atom
  uint32_t watched_ = 0;            // GUI thread: the active window whose states are heard
  uint32_t user_work_ = 0;          // GUI thread: the user's window that had the focus last
  // The X server's connection and root window, when Qt runs on X11.
  void* xcb_ = nullptr;
  uint32_t root_ = 0;
  // Guards the glide, which the mover's thread, the X server's reports and
  // the timer share; never held while waiting for the GUI thread.
  std::mutex mutex_;
  Glide glide_;                          // under mutex_
  QTimer* glide_timer_ = nullptr;  // GUI thread: ends a glide once its moves stop
};

}  // namespace nilora::shell
