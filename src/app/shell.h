#pragma once
// The running desktop shell: the web profile with the app scheme, the windows
// by label, the core and the platform facilities the core is handed. Lives on
// the GUI thread; the facilities may be called from any thread and queue their
// work to it in order.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QThreadPool>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/app.h"
#include "page_window.h"
#include "platform/linux/audio_qt.h"
#include "platform/linux/context_linux.h"
#include "platform/linux/xdg_opener.h"
#include "platform/platform.h"

class QWebEngineProfile;
class QWebEngineScript;

namespace nilora::shell {

class AppSchemeHandler;

class Shell final : public QObject, public EventSink, public WindowHost, public ShellUi {
  Q_OBJECT
 public:
  explicit Shell(AppPaths paths);
  ~Shell() override;

  // Creates the pet window (hidden, unfocused) and starts loading its page.
  void create_pet_window();
  // The setup hook: the core's start-up, then the pet's place. Answers the
  // failure text on failure.
  std::optional<std::string> setup();
  // A second launch asked for us; `answered` runs (on any thread) once the
  // pet has been shown or left alone.
  void on_second_instance(std::function<void()> answered);
  // The event loop is about to end.
  void on_exit_request();
  // Stops the core's work; call after the event loop has ended.
  void shutdown();

  PageWindow* window(std::string_view label) const;

  // EventSink
  void emit(std::string_view event, std::string_view target, const nlohmann::json& payload) override;
  void emit_text(std::string_view event, std::string_view target, std::string_view json_text) override;
  // WindowHost
  Status show(std::string_view label) override;
  Status hide(std::string_view label) override;
  bool is_visible(std::string_view label) override;
  // ShellUi
  void apply_language(std::string_view language) override;
  std::vector<std::string> sticky_windows() override;
  Status destroy_window(std::string_view label) override;

 private:
  void dispatch(std::string name, std::string args_json, std::string window,
                std::function<void(bool, std::string)> reply);
  void deliver(const QString& event, const QString& target, const QString& payload);
  void set_visible(std::string_view label, bool visible);
  // Answers the anchor the pet stands on when it was placed there.
  std::optional<Anchor> place_pet(std::optional<Anchor> anchor);
  std::optional<Anchor> pet_anchor() const;
  // Records where the pet stands as the current anchor once it has left the
  // place start-up gave it, so the position keeper sees every drag.
  void note_pet_moved();

  AppPaths paths_;
  SystemClock clock_;
  XdgOpener opener_;
  std::unique_ptr<ContextProbe> context_;
  std::unique_ptr<AudioOutput> audio_;
  std::unique_ptr<Platform> platform_;
  QWebEngineProfile* profile_ = nullptr;
  AppSchemeHandler* scheme_ = nullptr;
  std::map<std::string, PageWindow*, std::less<>> windows_;  // GUI thread only
  std::unique_ptr<App> app_;
  std::optional<Anchor> placed_at_;  // where start-up put the pet
  bool pet_moved_ = false;           // it has left that place since
  // Shell work that reads the database, kept off the GUI thread (a long
  // command may hold the connection). Declared after the core: it is
  // drained before the core goes.
  QThreadPool jobs_;
  // Calls that arrived before the core was running; replayed once it is.
  std::vector<std::function<void()>> waiting_;

  // Visibility as last requested, readable from any thread without waiting
  // for the GUI thread.
  mutable std::mutex visible_mutex_;
  std::map<std::string, bool, std::less<>> visible_;
};

}  // namespace nilora::shell
