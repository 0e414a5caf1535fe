#include "core_hooks.h"

#include <chrono>
#include <future>
#include <memory>

#include "lib/app.h"

namespace nilora::shell {

namespace {

// Runs a read-only command on the core's workers and waits for it. Safe on the
// GUI thread: these commands never wait for the GUI thread themselves.
std::optional<nlohmann::json> ask(App& app, const char* command) {
  auto done = std::make_shared<std::promise<CommandReply>>();
  auto reply = done->get_future();
  app.invoke(command, nlohmann::json::object(), "pet", [done](CommandReply r) { done->set_value(std::move(r)); });
  if (reply.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return std::nullopt;
  auto r = reply.get();
  if (!r) return std::nullopt;
  return std::move(*r);
}

}  // namespace

std::optional<Anchor> load_pet_position(App& app) {
  const auto prefs = ask(app, "prefs_get");
  if (!prefs || !prefs->is_object()) return std::nullopt;
  const auto it = prefs->find("petPosition");
  if (it == prefs->end() || !it->is_array() || it->size() != 2) return std::nullopt;
  const auto& x = (*it)[0];
  const auto& y = (*it)[1];
  if (!x.is_number_integer() || !y.is_number_integer()) return std::nullopt;
  return Anchor{x.get<int32_t>(), y.get<int32_t>()};
}

void store_pet_position_if_moved(AppState& state) {
  std::optional<Anchor> current;
  if (auto held = state.placement.current_anchor.lock()) current = **held;
  if (!current) return;
  auto saved = state.placement.saved_anchor.lock();
  if (!saved || **saved == current) return;
  // The settings store's native writer is not part of the core yet: until it
  // is, the pet starts at its last saved place (or the default one).
}

bool show_only_when_needed(App& app) {
  const auto prefs = ask(app, "prefs_get");
  if (!prefs || !prefs->is_object()) return false;
  const auto it = prefs->find("showOnlyWhenNeeded");
  return it != prefs->end() && it->is_boolean() && it->get<bool>();
}

}  // namespace nilora::shell
