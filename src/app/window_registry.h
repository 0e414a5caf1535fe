#pragma once
// The page windows by label: the pet, the sticky notes and the workspace.
// Makes, finds, shows, hides and destroys them, and hands events to their
// pages. The windows themselves live on the GUI thread; calls from other
// threads wait for it through the gate, except showing and hiding, which are
// queued in order and answered from the visibility last asked for.

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "page_bridge.h"
#include "platform/desktop_windows.h"
#include "platform/platform.h"

class QTimer;
class QWebEngineProfile;

namespace nilora::shell {

class GuiGate;
class PageWindow;
struct WindowOptions;

class WindowRegistry final : public QObject, public WindowHost, public DesktopWindows {
  Q_OBJECT
 public:
  // Asked on a close request of a window made by create() (the window
  // manager's close button, the page's own close), on the GUI thread;
  // answering true keeps the window open.
  using CloseRequest = std::function<bool(const std::string& label, bool framed)>;

  // Made on the GUI thread. Every page's calls go to `dispatch`.
  WindowRegistry(GuiGate& gate, QWebEngineProfile* profile, PageBridge::Dispatch dispatch, QObject* parent = nullptr);
  ~WindowRegistry() override;

  void on_close_request(CloseRequest handler) { close_request_ = std::move(handler); }

  // GUI thread. Makes the pet window (hidden, unfocused) and starts loading its page.
  PageWindow* create_pet_window();
  // GUI thread: every window goes now (the registry's destructor does it too).
  void delete_windows();
  // GUI thread: the window of `label`, null when there is none.
  PageWindow* window(std::string_view label) const;
  // GUI thread: the window leaves the registry at once and goes once its
  // close has run.
  void forget(const std::string& label);
  // GUI thread: hands `event` to the page of `target`, or of every window for "*".
  void deliver(const QString& event, const QString& target, const QString& payload);
  // GUI thread: the titles of the open sticky-note and workspace windows in `language`.
  void retitle(std::string_view language);
  // GUI thread: every shown sticky note goes back where the user left it,
  // or, where that is no longer wholly inside a work area (the screen
  // shrank, a monitor went, a panel took room), inside the nearest one, as
  // little as it takes; its page hears of the move and stores the place.
  void keep_notes_inside();
  // GUI thread: the X server tells of a change of the screens (RandR). For a
  // moment the sticky notes' moves are the window manager's for the new
  // screens (i3 rescales its floating windows to the new size of the
  // screen), not the user's: each such move is answered with
  // keep_notes_inside, and the user's place stays the one from before.
  void screens_changing();
  // GUI thread: whether the user holds the left button down now: a move
  // then is the user's drag.
  void set_button_down(std::function<bool()> test) { button_down_ = std::move(test); }
  // GUI thread: the pet and the sticky notes that should show but were
  // minimized or unmapped by the window manager (showing the desktop) come
  // back, without the focus.
  void restore_minimized();
  // Labels of the open sticky-note windows; any thread.
  std::vector<std::string> sticky_windows();
  // Destroys a window without raising its close request; any thread.
  Status destroy_window(std::string_view label);

  // WindowHost
  Status show(std::string_view label) override;
  Status hide(std::string_view label) override;
  bool is_visible(std::string_view label) override;
  // DesktopWindows (the sticky-note and workspace windows); any thread.
  Result<std::vector<Monitor>> monitors() override;
  std::optional<Monitor> monitor_of(std::string_view label) override;
  std::optional<Monitor> primary_monitor() override;
  bool exists(std::string_view label) override;
  std::vector<std::string> labels_with_prefix(std::string_view prefix) override;
  Status create(const PageWindowSpec& spec) override;
  Status open_or_turn(const PageWindowSpec& spec, std::string_view fragment) override;
  Status raise(std::string_view label, bool focus) override;
  Status set_on_top(std::string_view label, bool on_top) override;
  Result<WindowGeometry> geometry(std::string_view label) override;
  Status resize(std::string_view label, int32_t width, int32_t height) override;
  Status destroy(std::string_view label) override { return destroy_window(label); }
  bool request_save(std::string_view label, std::chrono::milliseconds limit) override;

 private:
  void set_visible(std::string_view label, bool visible);
  // GUI thread: a new window in the registry, its visibility followed.
  PageWindow* add(const std::string& label, const WindowOptions& options);
  // GUI thread: the sticky note `label` is at `place` (physical pixels).
  void note_moved(const std::string& label, QPoint place);

  GuiGate& gate_;
  QWebEngineProfile* profile_;
  PageBridge::Dispatch dispatch_;
  CloseRequest close_request_;
  std::map<std::string, PageWindow*, std::less<>> windows_;  // GUI thread only
  // GUI thread: the sticky notes' places as the user left them, and where
  // keep_notes_inside last put each (physical pixels): a move there is the
  // program's own and changes no user's place.
  struct NotePlace {
    std::optional<QPoint> users, kept;
  };
  std::map<std::string, NotePlace, std::less<>> note_places_;
  QElapsedTimer screens_changed_;  // since the last report of a change of the screens
  QTimer* notes_timer_ = nullptr;   // keep_notes_inside once the window manager's moves are over
  std::function<bool()> button_down_;
  // Visibility as last requested, readable from any thread without waiting
  // for the GUI thread; a window's entry goes as soon as it is destroyed.
  mutable std::mutex visible_mutex_;
  std::map<std::string, bool, std::less<>> visible_;
};

}  // namespace nilora::shell
