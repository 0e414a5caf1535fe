#include "core_lifetime.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <system_error>
#include <utility>

#include "desktop_shell.h"
#include "gui_gate.h"

namespace nilora::shell {

CoreLifetime::CoreLifetime(GuiGate& gate) : gate_(gate) {}

CoreLifetime::~CoreLifetime() {
  wait_for_setup();
  std::lock_guard lock(app_mutex_);
  app_.reset();
}

void CoreLifetime::store_held_words() {
  std::lock_guard lock(app_mutex_);
  if (app_) app_->store_held_words();
}

std::optional<std::string> CoreLifetime::start(QObject* receiver, std::function<Made(std::stop_token)> setup,
                                               std::function<void()> ready) {
  try {
    setup_thread_ = std::thread([this, receiver, setup = std::move(setup), ready = std::move(ready)] {
      Made made = setup(setup_stop_.get_token());
      {
        std::lock_guard lock(setup_mutex_);
        setup_result_.emplace(std::move(made));
        setup_ran_ = true;
      }
      QMetaObject::invokeMethod(
          receiver,
          [this, ready] {
            take_setup_result();
            ready();
          },
          Qt::QueuedConnection);
    });
  } catch (const std::system_error& e) {
    return std::string("the system refused a thread for the start-up: ") + e.what();
  }
  return std::nullopt;
}

void CoreLifetime::take_setup_result() {
  std::lock_guard lock(setup_mutex_);
  if (setup_result_) made_ = std::move(setup_result_);
  setup_result_.reset();
}

CoreLifetime::Made CoreLifetime::take_made() {
  assert_gui_thread("CoreLifetime::take_made");
  Made made = std::move(*made_);
  made_.reset();
  if (setup_thread_.joinable()) setup_thread_.join();
  return made;
}

void CoreLifetime::join_setup(bool serving) {
  if (!setup_thread_.joinable() || setup_thread_.get_id() == std::this_thread::get_id()) return;
  // The setup thread may wait for the GUI thread (the pet's place); without
  // a GUI thread the gate has released it already.
  while (serving) {
    {
      std::lock_guard lock(setup_mutex_);
      if (setup_ran_) break;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  setup_thread_.join();
}

void CoreLifetime::end(GuiThread gui) {
  const bool serving = gui == GuiThread::serves;
  gate_.enter(serving ? Stage::ending : Stage::ended);
  setup_stop_.request_stop();
  join_setup(serving);
  // A core made but not yet running only stops again.
  take_setup_result();
  if (made_ && *made_ && !app_) {
    std::lock_guard lock(app_mutex_);
    app_ = std::move(**made_);
  }
  made_.reset();
  // Work still running may wait for the GUI thread (a sticky window being
  // opened by the restore); while it can, the GUI thread serves it.
  if (presses_) {
    if (serving)
      presses_->drain();
    else
      presses_->wait_for_work();
  }
  if (serving) {
    while (!jobs_.waitForDone(20)) QCoreApplication::processEvents();
  } else {
    jobs_.waitForDone();
  }
  if (app_) stop_core(serving);
  gate_.enter(Stage::ended);
}

void CoreLifetime::stop_core(bool serving) {
  if (serving) {
    std::atomic<bool> done{false};
    try {
      std::thread stop([this, &done] {
        app_->shutdown();
        done.store(true);
      });
      while (!done.load()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
      }
      stop.join();
      return;
    } catch (const std::system_error& e) {
      std::fprintf(stderr, "the system refused a thread for the shutdown (%s); stopping without the windows\n",
                   e.what());
    }
  }
  // Nothing serves the GUI thread meanwhile: calls the core makes there are
  // answered as closed, and the pet's last place is known without them
  // (its moves are noted as they come).
  gate_.enter(Stage::ended);
  app_->shutdown();
}

}  // namespace nilora::shell
