/*
 * Keeps page windows as records in a map by label and logs the changes asked for, so tests can
 * check both the resulting state and the order of calls. Sizes are stored in physical pixels,
 * converted from logical ones with the scale a window got when it was made. Visibility lives in
 * host_: showing and forgetting a window go there after this object's lock is released. The pet is
 * not in the map and is answered for separately.
 */
#include "support/fake_desktop_windows.h"

#include <cmath>
#include <thread>

#include "support/fake_platform.h"

namespace nilora {

// Reads failing_, so the caller must hold mutex_.
Status FakeDesktopWindows::refuse_if(const std::string& op) const {
  if (failing_.contains(op)) return fail(AppError::framework(op + " refused"));
  return {};
}

Result<std::vector<Monitor>> FakeDesktopWindows::monitors() {
  std::lock_guard lock(mutex_);
  if (auto r = refuse_if("monitors"); !r) return fail(r.error());
  return monitors_;
}

std::optional<Monitor> FakeDesktopWindows::monitor_of(std::string_view label) {
  std::lock_guard lock(mutex_);
  if (label == "pet") {
    // The pet's monitor is an index set by the test; one past the end of the list counts as no
    // monitor.
    if (!pet_monitor_ || *pet_monitor_ >= monitors_.size()) return std::nullopt;
    return monitors_[*pet_monitor_];
  }
  auto it = windows_.find(label);
  // A window made without a position is on no monitor until move() places it.
  if (it == windows_.end() || !it->second.position) return std::nullopt;
  for (const auto& m : monitors_)
    if (it->second.position->x >= m.x && it->second.position->x < m.x + m.width &&
        it->second.position->y >= m.y && it->second.position->y < m.y + m.height)
      return m;
  return std::nullopt;
}

std::optional<Monitor> FakeDesktopWindows::primary_monitor() {
  std::lock_guard lock(mutex_);
  if (monitors_.empty()) return std::nullopt;
  // The first monitor in the list stands as the primary one.
  return monitors_.front();
}

bool FakeDesktopWindows::exists(std::string_view label) {
  std::lock_guard lock(mutex_);
  if (label == "pet") return true;
  return windows_.contains(label);
}

std::vector<std::string> FakeDesktopWindows::labels_with_prefix(std::string_view prefix) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [label, w] : windows_)
    if (label.starts_with(prefix)) out.push_back(label);
  return out;
}

Status FakeDesktopWindows::create(const PageWindowSpec& spec) {
  {
    std::lock_guard lock(mutex_);
    if (auto r = make_window(spec); !r) return r;
  }
  // Called once the lock is gone, so code run by show() can use this object without meeting a held
  // mutex.
  return host_.show(spec.label);
}

// The caller holds mutex_ and shows the window afterwards. The attempt is logged before the
// refusal check, so a refused create appears in the log too. An existing window of the same label
// is replaced.
Status FakeDesktopWindows::make_window(const PageWindowSpec& spec) {
  log_.push_back("create " + spec.label + (spec.focus ? " focused" : " unfocused"));
  if (auto r = refuse_if("create"); !r) return r;
  Window w;
  w.spec = spec;
  w.position = spec.position;
  // The scale of the monitor it lands on; the primary one when unplaced.
  w.scale = monitors_.empty() ? 1.0 : monitors_.front().scale;
  for (const auto& m : monitors_)
    if (spec.position && spec.position->x >= m.x && spec.position->x < m.x + m.width &&
        spec.position->y >= m.y && spec.position->y < m.y + m.height)
      w.scale = m.scale;
  // Logical to physical: a width of 900 on a monitor of scale 1.25 is stored as 1125.
  w.inner_width = static_cast<int32_t>(std::lround(spec.width * w.scale));
  w.inner_height = static_cast<int32_t>(std::lround(spec.height * w.scale));
  w.on_top = spec.on_top;
  w.focused = spec.focus;
  // Keeps what follows the first '#': a page "a.html#notes" gives "notes".
  if (const auto hash = spec.page.find('#'); hash != std::string::npos) w.fragment = spec.page.substr(hash + 1);
  windows_.insert_or_assign(spec.label, std::move(w));
  return {};
}

Status FakeDesktopWindows::open_or_turn(const PageWindowSpec& spec, std::string_view fragment) {
  // One lock over finding and making, as the shell's one GUI-thread step.
  std::unique_lock lock(mutex_);
  auto it = windows_.find(spec.label);
  if (it == windows_.end()) {
    // A new window takes its fragment from spec.page; the `fragment` argument applies to a window
    // already open.
    if (auto r = make_window(spec); !r) return r;
    lock.unlock();
    return host_.show(spec.label);
  }
  log_.push_back("turn " + spec.label + " " + std::string(fragment));
  if (auto r = refuse_if("turn"); !r) return r;
  // Turning an open window changes its fragment and brings it forward; the rest of `spec`, such as
  // size and title, is not applied.
  it->second.fragment = std::string(fragment);
  it->second.minimized = false;
  it->second.focused = true;
  // Released by hand because the lock spans the whole function, and show() must run without it.
  lock.unlock();
  return host_.show(spec.label);
}

Status FakeDesktopWindows::raise(std::string_view label, bool focus) {
  {
    std::lock_guard lock(mutex_);
    log_.push_back("raise " + std::string(label) + (focus ? " focused" : " unfocused"));
    if (auto r = refuse_if("raise"); !r) return r;
    auto it = windows_.find(label);
    if (it == windows_.end()) return fail(AppError::framework("no such window"));
    it->second.minimized = false;
    // Raising can give focus but does not take it away: a focused window raised with focus = false
    // stays focused.
    it->second.focused = it->second.focused || focus;
  }
  return host_.show(label);
}

Status FakeDesktopWindows::set_on_top(std::string_view label, bool on_top) {
  std::lock_guard lock(mutex_);
  log_.push_back("on-top " + std::string(label) + (on_top ? " on" : " off"));
  if (auto r = refuse_if("set_on_top"); !r) return r;
  auto it = windows_.find(label);
  // A missing window is no error here, unlike in raise() and resize().
  if (it != windows_.end()) it->second.on_top = on_top;
  return {};
}

Result<WindowGeometry> FakeDesktopWindows::geometry(std::string_view label) {
  std::lock_guard lock(mutex_);
  if (auto r = refuse_if("geometry"); !r) return fail(r.error());
  auto it = windows_.find(label);
  if (it == windows_.end()) return fail(AppError::framework("no such window"));
  WindowGeometry g;
  g.position = it->second.position;
  g.inner_width = it->second.inner_width;
  g.inner_height = it->second.inner_height;
  g.scale = it->second.scale;
  g.minimized = it->second.minimized;
  // Asked while mutex_ is held, unlike show() and forget().
  g.visible = host_.is_visible(label);
  return g;
}

Status FakeDesktopWindows::resize(std::string_view label, int32_t width, int32_t height) {
  std::lock_guard lock(mutex_);
  log_.push_back("resize " + std::string(label) + " " + std::to_string(width) + "x" + std::to_string(height));
  if (auto r = refuse_if("resize"); !r) return r;
  auto it = windows_.find(label);
  if (it == windows_.end()) return fail(AppError::framework("no such window"));
  // The request is logical, as the log line records it: 400 wide at scale 1.5 is stored as 600.
  it->second.inner_width = static_cast<int32_t>(std::lround(width * it->second.scale));
  it->second.inner_height = static_cast<int32_t>(std::lround(height * it->second.scale));
  return {};
}

Status FakeDesktopWindows::destroy(std::string_view label) {
  {
    std::lock_guard lock(mutex_);
    log_.push_back("destroy " + std::string(label));
    if (auto r = refuse_if("destroy"); !r) return r;
    // Erasing a label that is not there does nothing, so destroying a window twice succeeds.
    windows_.erase(std::string(label));
  }
  // Reached only when the destroy was not refused; a refusal leaves both the record and the host's
  // state in place.
  host_.forget(label);
  return {};
}

// Answers whether the page reported its save. Each outcome has its own log entry after
// "save-request", except an unknown label, which returns false at once.
bool FakeDesktopWindows::request_save(std::string_view label, std::chrono::milliseconds limit) {
  std::function<void(const std::string&)> on_save;
  bool answers = false;
  {
    std::lock_guard lock(mutex_);
    log_.push_back("save-request " + std::string(label));
    if (!windows_.contains(label)) return false;
    answers = page_answers_;
    // Copied under the lock and called without it, so the callback can use this object, for
    // instance to destroy the window it is told about.
    on_save = on_save_;
  }
  if (!answers) {
    // A silent page costs the caller the full limit in real time, not on a fake clock, so tests
    // should pass a short one.
    std::this_thread::sleep_for(limit);
    std::lock_guard lock(mutex_);
    log_.push_back("save-timeout " + std::string(label));
    return false;
  }
  // Runs on the calling thread and `limit` does not cut it short. Without a callback the save
  // still counts as done.
  if (on_save) on_save(std::string(label));
  std::lock_guard lock(mutex_);
  log_.push_back("saved " + std::string(label));
  return true;
}

// `pet_monitor` indexes the new list. Windows already open keep their stored scale and size.
void FakeDesktopWindows::set_monitors(std::vector<Monitor> monitors, std::optional<size_t> pet_monitor) {
  std::lock_guard lock(mutex_);
  monitors_ = std::move(monitors);
  pet_monitor_ = pet_monitor;
}

// Stands for the user dragging the window: nothing is logged, and the scale stays even if the new
// place is on another monitor.
void FakeDesktopWindows::move(std::string_view label, int32_t x, int32_t y) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it != windows_.end()) it->second.position = Point{x, y};
}

// Stores physical pixels unchanged, where resize() multiplies by the scale.
void FakeDesktopWindows::resize_physical(std::string_view label, int32_t width, int32_t height) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  it->second.inner_width = width;
  it->second.inner_height = height;
}

void FakeDesktopWindows::set_minimized(std::string_view label, bool minimized) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it != windows_.end()) it->second.minimized = minimized;
}

void FakeDesktopWindows::set_page_answers(bool answers, std::function<void(const std::string&)> on_save) {
  std::lock_guard lock(mutex_);
  page_answers_ = answers;
  on_save_ = std::move(on_save);
}

void FakeDesktopWindows::fail_on(std::string op) {
  std::lock_guard lock(mutex_);
  failing_.insert(std::move(op));
}

std::vector<std::string> FakeDesktopWindows::take_log() {
  std::lock_guard lock(mutex_);
  // Hands over the entries and leaves the log empty, so each call returns what happened since the
  // one before.
  return std::exchange(log_, {});
}

std::optional<PageWindowSpec> FakeDesktopWindows::spec_of(std::string_view label) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return it->second.spec;
}

std::optional<std::string> FakeDesktopWindows::fragment_of(std::string_view label) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return it->second.fragment;
}

bool FakeDesktopWindows::minimized(std::string_view label) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  return it != windows_.end() && it->second.minimized;
}

nlohmann::json FakeDesktopWindows::workspace_json() const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find("settings");
  // JSON null tells that the window is not open.
  if (it == windows_.end()) return nullptr;
  const Window& w = it->second;
  return {{"fragment", w.fragment},
          {"title", w.spec.title},
          {"width", std::lround(w.inner_width / w.scale)},
          {"height", std::lround(w.inner_height / w.scale)},
          {"minimized", w.minimized},
          {"focused", w.focused}};
}

nlohmann::json FakeDesktopWindows::to_json() const {
  std::lock_guard lock(mutex_);
  nlohmann::json out = nlohmann::json::array();
  for (const auto& [label, w] : windows_) {
    nlohmann::json j;
    j["label"] = label;
    // Constant, because a closed window has no record to list.
    j["open"] = true;
    j["visible"] = host_.is_visible(label);
    // Both branches are written as json because the conditional operator needs a common type.
    j["position"] = w.position ? nlohmann::json{{"x", w.position->x}, {"y", w.position->y}} : nlohmann::json(nullptr);
    j["width"] = std::lround(w.inner_width / w.scale);
    j["height"] = std::lround(w.inner_height / w.scale);
    j["onTop"] = w.on_top;
    j["focused"] = w.focused;
    out.push_back(std::move(j));
  }
  return out;
}

}  // namespace nilora
