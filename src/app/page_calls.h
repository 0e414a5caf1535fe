#pragma once
// The road between the pages and the core: a page's command goes to the
// core's dispatcher (held until the core runs) and its answer back on the GUI
// thread; the core's events go to the pages they name, in order.

#include <QObject>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace nilora::shell {

class CoreLifetime;
class WindowRegistry;

class PageCalls final : public QObject, public EventSink {
  Q_OBJECT
 public:
  // Made on the GUI thread; outlives the core it hands commands to.
  PageCalls(CoreLifetime& lifetime, WindowRegistry& windows);

  // GUI thread: hands a page's command to the core, or holds it until the
  // core runs; `reply` runs once, on the GUI thread.
  void dispatch(std::string name, std::string args_json, std::string window,
                std::function<void(bool, std::string)> reply);
  // GUI thread: the core runs; the commands held meanwhile go to it now.
  void core_running();

  // EventSink; any thread.
  void emit(std::string_view event, std::string_view target, const nlohmann::json& payload) override;
  void emit_text(std::string_view event, std::string_view target, std::string_view json_text) override;

 private:
  CoreLifetime& lifetime_;
  WindowRegistry& windows_;
  // Calls that arrived before the core was running; replayed once it is.
  std::vector<std::function<void()>> waiting_;
};

}  // namespace nilora::shell
