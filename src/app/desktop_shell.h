#pragma once
// The desktop shell's permanent handles: the tray icon with its menu and the
// global shortcuts. Lives on the GUI thread. Menu clicks act at once;
// shortcut presses go in order through one worker lane, since acting on one
// reads the settings under the connection lock, which a long command may hold.

#include <QObject>
#include <QThreadPool>

#include <memory>
#include <string>
#include <string_view>

#include "desktop/tray.h"
#include "platform/shell.h"

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace nilora::shell {

class DesktopShell final : public QObject {
 public:
  DesktopShell(AppState& app, ShellActions actions, QObject* parent);
  ~DesktopShell() override;

  ShortcutHost& shortcut_host() { return *shortcuts_; }

  // Builds the icon and its menu in the language given. Where no tray runs
  // yet, prints one line; the icon appears when a tray starts.
  void build_tray(std::string_view language);
  // GUI thread.
  void apply_language(std::string_view language);
  void set_quiet_check(bool on);

  // Waits for the presses being acted on, serving the GUI thread meanwhile
  // (they may wait for it). Call once the event loop has ended.
  void drain();
  // Drops the presses not yet acted on and waits for the one being acted on,
  // without serving the GUI thread: for a loop that will never run again,
  // where the calls it makes there are answered as closed.
  void wait_for_work();

 private:
  void on_press(const KeyCombination& pressed);

  AppState& app_;
  ShellActions actions_;
  std::unique_ptr<ShortcutHost> shortcuts_;
  QThreadPool lane_;
  QMenu* menu_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
  std::vector<std::pair<const TrayEntry*, QAction*>> items_;
  QAction* quiet_ = nullptr;
};

}  // namespace nilora::shell
