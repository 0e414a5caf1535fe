#pragma once
// The desktop as Qt sees it, in physical pixels: the screens, the pet window's
// place and size, the cursor and the left button. Qt works in device-
// independent pixels per screen; the conversion to the physical pixels the
// core uses lives here and nowhere else.

#include <QObject>
#include <QPoint>
#include <QRect>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/desktop.h"

class QScreen;

namespace nilora::shell {

class PageWindow;

// A screen's device-independent point in physical pixels: Qt keeps each
// screen's native origin and scales within the screen.
QPoint to_physical(QScreen* screen, QPoint logical);
Rect to_physical(QScreen* screen, const QRect& logical);
// The screen whose physical bounds hold the point (the primary one when none).
QScreen* screen_at_physical(QPoint physical);
// A physical point in Qt's device-independent pixels.
QPoint to_logical(QPoint physical);


class QtDesktop final : public QObject, public Desktop {
  Q_OBJECT
 public:
  // `pet` answers the pet window (GUI thread only), null when there is none.
  // Made on the GUI thread.
  explicit QtDesktop(std::function<PageWindow*()> pet, QObject* parent = nullptr);
  ~QtDesktop() override;

  // From now on calls from other threads fail at once instead of waiting for
  // an event loop that may no longer serve them; callers already waiting are
  // released with the same failure.
  void close();

  Result<std::vector<Screen>> screens() override;
  Result<std::optional<Screen>> primary_screen() override;
  bool has_pet() override;
  Result<bool> pet_visible() override;
  Result<WindowPoint> pet_position() override;
  Result<WindowSize> pet_size() override;
  Result<double> pet_scale() override;
  Result<std::optional<Screen>> pet_screen() override;
  Status move_pet(WindowPoint to) override;
  Status refit_pet(WindowPoint to, WindowSize size) override;
  Result<Cursor> cursor() override;
  bool left_button_down() override;

 private:
  // Runs `work` on the GUI thread and answers its result; another thread
  // waits for it. `closed` is the answer once close() has been called.
  template <class T>
  T on_gui(std::function<T()> work, T closed);

  std::function<PageWindow*()> pet_;
  // The X server's connection and root window, when Qt runs on X11.
  void* xcb_ = nullptr;
  uint32_t root_ = 0;
  std::mutex mutex_;
  std::condition_variable answered_;
  bool closed_ = false;
};

}  // namespace nilora::shell
