/*
 * Turns tray clicks and global key presses into calls on the application state. A menu click runs
 * on_menu_event directly on the GUI thread, while a key press is queued on lane_, where
 * on_shortcut handles it. Both paths share app_ and actions_, so the lane has to be idle before
 * this object goes.
 */
#include "desktop_shell.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

#include <cstdio>

#include "desktop/shortcuts.h"
#include "global_shortcuts.h"

namespace nilora::shell {

namespace {

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

DesktopShell::DesktopShell(AppState& app, ShellActions actions, QObject* parent)
    : QObject(parent), app_(app), actions_(std::move(actions)) {
  // With a single thread, presses are handled one at a time, in the order they were queued.
  lane_.setMaxThreadCount(1);
  shortcuts_ = make_linux_shortcut_host([this](const KeyCombination& pressed) { on_press(pressed); });
}

DesktopShell::~DesktopShell() {
  lane_.clear();
  lane_.waitForDone();
  // The tray goes before the menu it points to; setContextMenu does not take ownership, so the
  // menu needs its own delete.
  delete tray_;
  delete menu_;
}

void DesktopShell::on_press(const KeyCombination& pressed) {
  lane_.start([this, pressed] { on_shortcut(app_, pressed, actions_); });
}

void DesktopShell::drain() {
  while (!lane_.waitForDone(20)) QCoreApplication::processEvents();
}

void DesktopShell::wait_for_work() {
  lane_.clear();
  lane_.waitForDone();
}

void DesktopShell::build_tray(std::string_view language) {
  menu_ = new QMenu();
  for (const TrayEntry& entry : tray_menu()) {
    if (entry.separator()) {
      menu_->addSeparator();
      continue;
    }
    QAction* action = menu_->addAction(qs(entry.english));
    action->setData(qs(entry.id));
    if (entry.check) {
      action->setCheckable(true);
      action->setChecked(false);
      quiet_ = action;
    }
    // The entry's address is kept for apply_language, so the entries must outlive this object.
    items_.emplace_back(&entry, action);
    const std::string id(entry.id);
    connect(action, &QAction::triggered, this, [this, id] { on_menu_event(app_, id, actions_); });
  }
  apply_language(language);

  tray_ = new QSystemTrayIcon(this);
  tray_->setToolTip(qs(kTrayTooltip));
  tray_->setIcon(QApplication::windowIcon());
  tray_->setContextMenu(menu_);
  // A click on the icon opens the menu as a right click does.
  connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger && !menu_->isVisible()) menu_->popup(QCursor::pos());
  });
  if (!QSystemTrayIcon::isSystemTrayAvailable())
    std::fprintf(stderr, "tray icon: no system tray yet; the icon appears when one starts\n");
  tray_->show();
}

void DesktopShell::apply_language(std::string_view language) {
  for (auto& [entry, action] : items_) action->setText(qs(tray_text(*entry, language)));
}

void DesktopShell::set_quiet_check(bool on) {
  // setChecked does not emit triggered, so this never re-enters on_menu_event.
  if (quiet_) quiet_->setChecked(on);
}

}  // namespace nilora::shell
