/*
 * Keeps window visibility, sent events and opened addresses in memory, and gathers them with the
 * other fakes' records into one JSON report. Each class guards its own data with its own mutex and
 * hands out copies or moved-out lists, so callers never hold references into guarded state. The
 * take methods empty what they return, while recorded() only reads. It asks the fakes one after
 * another, so a report made while other threads still work may mix moments.
 */
#include "support/fake_platform.h"

namespace nilora {

void FakeEventSink::emit(std::string_view event, std::string_view target, const nlohmann::json& payload) {
  std::lock_guard lock(mutex_);
  events_.push_back({std::string(event), std::string(target), payload, {}});
}

void FakeEventSink::emit_text(std::string_view event, std::string_view target, std::string_view json_text) {
  std::lock_guard lock(mutex_);
  // With exceptions off, malformed text yields a discarded value instead of throwing; the raw text
  // is kept beside it either way.
  events_.push_back({std::string(event), std::string(target), nlohmann::json::parse(json_text, nullptr, false),
                     std::string(json_text)});
}

std::vector<RecordedEvent> FakeEventSink::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(events_, {});
}

std::vector<std::string> FakeEventSink::take_lines() {
  std::vector<std::string> lines;
  // take() does the locking; holding mutex_ here as well would deadlock. The events are used up,
  // just as by take().
  for (const auto& e : take()) lines.push_back(e.event + " " + e.target + " " + e.payload.dump());
  return lines;
}

Status FakeWindowHost::show(std::string_view label) {
  std::lock_guard lock(mutex_);
  log_.push_back("show " + std::string(label));
  visible_.insert_or_assign(std::string(label), true);
  return {};
}

Status FakeWindowHost::hide(std::string_view label) {
  std::lock_guard lock(mutex_);
  log_.push_back("hide " + std::string(label));
  // Hiding a label not seen before adds it as hidden, so labels() lists it from then on.
  visible_.insert_or_assign(std::string(label), false);
  return {};
}

bool FakeWindowHost::is_visible(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto it = visible_.find(label);
  // An unknown label counts as hidden.
  return it != visible_.end() && it->second;
}

std::vector<std::string> FakeWindowHost::labels() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [label, shown] : visible_) out.push_back(label);
  return out;
}

std::vector<std::string> FakeWindowHost::take_log() {
  std::lock_guard lock(mutex_);
  return std::exchange(log_, {});
}

void FakeWindowHost::set_pet_position(std::optional<Anchor> a) {
  std::lock_guard lock(mutex_);
  pet_position_ = a;
}

void FakeWindowHost::forget(std::string_view label) {
  std::lock_guard lock(mutex_);
  // Erased through the iterator, as the lookup by string_view needs no temporary string. A later
  // show or hide adds the label again.
  if (auto it = visible_.find(label); it != visible_.end()) visible_.erase(it);
}

void FakeWindowHost::record_sound(std::string name) {
  std::lock_guard lock(mutex_);
  sounds_.push_back(std::move(name));
}

nlohmann::json FakeWindowHost::to_json() const {
  std::lock_guard lock(mutex_);
  nlohmann::json pet = {{"visible", false}, {"position", nullptr}};
  if (auto it = visible_.find("pet"); it != visible_.end()) pet["visible"] = it->second;
  if (pet_position_) pet["position"] = {{"x", pet_position_->x}, {"y", pet_position_->y}};
  nlohmann::json stickies = nlohmann::json::array();
  nlohmann::json windows = nlohmann::json::object();
  for (const auto& [label, shown] : visible_) {
    windows[label] = shown;
    // With pet false, sticky-1 true and sticky-2 false, "stickies" is ["sticky-1"] while "windows"
    // has all three.
    if (shown && label.starts_with("sticky-")) stickies.push_back(label);
  }
  return {{"pet", pet}, {"stickies", stickies}, {"windows", windows}, {"sounds", sounds_}};
}

Status FakeOpener::open(std::string_view address) {
  std::lock_guard lock(mutex_);
  // A refused address is not recorded.
  if (failing_) return fail(AppError::framework("no program opens this address"));
  opened_.emplace_back(address);
  return {};
}

std::vector<std::string> FakeOpener::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

void FakeOpener::set_failing(bool failing) {
  std::lock_guard lock(mutex_);
  failing_ = failing;
}

nlohmann::json FakePlatform::recorded() const {
  nlohmann::json j = window_visibility.to_json();
  // Replaces the window host's own sound list with the audio output's record.
  j["sounds"] = audio.to_json();
  j["opened"] = opener.opened();
  // Held in a variable because items() refers to the object it walks, and a temporary would be
  // gone before the loop ran.
  const nlohmann::json pet = pet_desktop.pet_json();
  for (const auto& [k, v] : pet.items()) j["pet"][k] = v;
  j["pet"]["frames"] = frames.sleeps();
  if (auto d = page_windows.to_json(); !d.empty()) j["stickyWindows"] = d;
  if (auto w = page_windows.workspace_json(); !w.is_null()) j["workspace"] = w;
  // The shell facilities show up once something has used them.
  if (auto s = shortcuts.registered(); !s.empty()) j["shortcuts"] = s;
  if (auto l = shell_hooks.languages(); !l.empty()) j["language"] = l.back();
  if (auto s = sound_stops.log(); !s.empty()) j["soundStops"] = s;
  // Tests whether the check was ever set, so a stored false is reported too.
  if (auto q = shell_hooks.quiet_mode_check()) j["quietModeCheck"] = *q;
  if (sign_in.is_on()) j["startAtSignIn"] = true;
  return j;
}

}  // namespace nilora
