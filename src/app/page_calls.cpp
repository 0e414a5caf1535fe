#include "page_calls.h"

#include <utility>

#include "core_lifetime.h"
#include "gui_gate.h"
#include "startup_marks.h"
#include "window_registry.h"

namespace nilora::shell {

namespace {

// Stored texts are not guaranteed to be valid UTF-8; bad bytes are replaced.
// A template, so ordered answers keep their key order.
template <class Json>
std::string dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

PageCalls::PageCalls(CoreLifetime& lifetime, WindowRegistry& windows) : lifetime_(lifetime), windows_(windows) {}

void PageCalls::dispatch(std::string name, std::string args_json, std::string window,
                         std::function<void(bool, std::string)> reply) {
  assert_gui_thread("PageCalls::dispatch");
  static bool first_call = true;
  if (std::exchange(first_call, false)) startup_mark("first-page-call");
  App* app = lifetime_.app();
  if (!app) {
    waiting_.push_back([this, name = std::move(name), args = std::move(args_json), window = std::move(window),
                        reply = std::move(reply)]() mutable {
      dispatch(std::move(name), std::move(args), std::move(window), std::move(reply));
    });
    return;
  }
  // An unknown name is answered as such by the dispatcher, whatever came with
  // it; the arguments are read on a worker, never here on the GUI thread.
  // This object outlives every reply: the core stops before it goes.
  app->invoke_text(std::move(name), std::move(args_json), std::move(window), [this, reply = std::move(reply)](CommandReply r) {
    const bool ok = r.has_value();
    std::string text = ok ? dump(*r) : std::move(r.error());
    QMetaObject::invokeMethod(
        this, [reply, ok, text = std::move(text)] { reply(ok, text); }, Qt::QueuedConnection);
  });
}

void PageCalls::core_running() {
  assert_gui_thread("PageCalls::core_running");
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& call : waiting) call();
}

void PageCalls::emit(std::string_view event, std::string_view target, const nlohmann::json& payload) {
  emit_text(event, target, dump(payload));
}

// Pet messages are written in their own key order; the text goes out as it is.
void PageCalls::emit_text(std::string_view event, std::string_view target, std::string_view json_text) {
  QMetaObject::invokeMethod(
      this,
      [this, e = QString::fromUtf8(event.data(), event.size()), t = QString::fromUtf8(target.data(), target.size()),
       p = QString::fromUtf8(json_text.data(), json_text.size())] { windows_.deliver(e, t, p); },
      Qt::QueuedConnection);
}

}  // namespace nilora::shell
