// The shell's half of the workspace window: found and made, or turned, in one
// GUI-thread step; closed for good.
#include "workspace_window.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "shell.h"

namespace nilora::shell {

void centre_window(QWidget* window) {
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

namespace {

// Only a plain page word reaches the page's script; the core sends no other.
bool plain_word(std::string_view word) {
  if (word.empty() || word.size() > 32) return false;
  for (char c : word)
    if (c < 'a' || c > 'z') return false;
  return true;
}

}  // namespace

Status Shell::open_or_turn(const PageWindowSpec& spec, std::string_view fragment) {
  if (!plain_word(fragment)) return fail(AppError::framework("not a page name"));
  return on_gui<Status>(
      [this, &spec, word = QString::fromUtf8(fragment.data(), static_cast<qsizetype>(fragment.size()))]() -> Status {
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
      fail(AppError::framework("the program is closing")));
}

void Shell::forget_window(const std::string& label) {
  {
    std::lock_guard lock(visible_mutex_);
    visible_.erase(label);
  }
  const auto it = windows_.find(label);
  if (it == windows_.end()) return;
  PageWindow* w = it->second;
  windows_.erase(it);
  w->on_visibility({});
  w->deleteLater();
}

}  // namespace nilora::shell
