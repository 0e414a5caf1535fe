// nilora-harness: runs the core's start-up with a fake clock and a recording
// platform, then answers JSON lines on standard input, one JSON object per
// line on standard output (flushed after each):
//
//   {"call":"NAME","args":{...}}   -> each event sent during the call as
//                                     {"event":E,"to":T,"payload":P}, then
//                                     {"ok":VALUE} or {"error":"TEXT"}
//                                     (optional "window": the calling window's
//                                     label, "settings" by default)
//   {"clock":"YYYY-MM-DDTHH:MM:SS"} -> sets the local wall clock; {"ok":null}
//   {"advance":SECONDS}            -> moves both clocks on (fractions to the ms); {"ok":null}
//   {"context":{...}}              -> sets user-context answers; {"ok":null}
//   {"audio":{"failing":B}}         -> later plays of the sound output fail (or work); {"ok":null}
//   {"tick":true}                  -> one scheduler pass: its events, then
//                                     {"ok":{"sleepSeconds":N}}
//   {"windows":true}               -> {"ok":{pet, stickies, windows, sounds, opened}}
//   {"screens":[{"x","y","width","height","workArea":{...},"scale",
//     "refresh","primary"}]}       -> the desktop's screens ([] = none); {"ok":null}
//   {"pointer":{"x","y","pressed"}} -> the cursor and the left button; {"ok":null}
//   {"petMoved":{"x","y"}}         -> the user dragged the pet window there
//                                     (outer top-left); {"ok":null}
//   {"waitMotion":true}            -> waits until no movement runs; {"ok":null}
//   {"commands":true}              -> {"ok":[every command name]}
//   {"prefsKeys":true}             -> {"ok":[{"key","type","default"} per
//                                     settings key, in record order]}
//   {"menu":"ID"}                  -> a tray item click: its events, {"ok":null}
//   {"shortcut":"Ctrl+Alt+N"}      -> a shortcut press: its events, {"ok":null}
//
// A malformed line answers {"error":"..."}; blank lines are skipped. End of
// input shuts the core down as the program would and exits 0.

#include <algorithm>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <map>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "clock/clock.h"
#include "core/app.h"
#include "lib/call_args.h"
#include "core/feature_parts.h"
#include "desktop/shortcuts.h"
#include "desktop/tray.h"
#include "storage/settings/prefs.h"
#include "support/fake_platform.h"
#include "desktop/window_events.h"
#include "pet/placement.h"
#ifndef _WIN32
#include "platform/linux/curl_https_get.h"
#endif
#include "scheduler/runtime.h"
#include "scheduler/scheduler.h"
#include "storage/folder_lock.h"

namespace {

using nilora::App;
using nilora::FakePlatform;
using ojson = nlohmann::ordered_json;

void print(const ojson& j) {
  std::string line = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// Stored texts are not guaranteed to be valid UTF-8; bad bytes are replaced
// rather than failing the line.
template <class Json>
std::string dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void print_ok(const nlohmann::json& value) {
  ojson j;
  j["ok"] = ojson::parse(dump(value));
  print(j);
}

// A command's answer keeps its own key order.
void print_answer(const ojson& value) {
  ojson j;
  j["ok"] = ojson::parse(dump(value));
  print(j);
}

void print_error(std::string_view text) {
  ojson j;
  j["error"] = std::string(text);
  print(j);
}

void print_events(FakePlatform& fake) {
  for (auto& e : fake.events.take()) {
    ojson j;
    j["event"] = e.event;
    j["to"] = e.target;
    j["payload"] = e.text.empty() ? ojson::parse(dump(e.payload)) : ojson::parse(e.text);
    print(j);
  }
}

// "YYYY-MM-DDTHH:MM:SS" or "YYYY-MM-DDTHH:MM" as a local wall-clock time.
std::optional<std::pair<nilora::LocalDateTime, int32_t>> parse_wall_clock(std::string_view text) {
  int32_t second = 0;
  if (text.size() == 19) {
    if (text[16] != ':' || text[17] < '0' || text[17] > '5' || text[18] < '0' || text[18] > '9') return std::nullopt;
    second = (text[17] - '0') * 10 + (text[18] - '0');
    text = text.substr(0, 16);
  }
  auto t = nilora::parse_local_datetime(text);
  if (!t) return std::nullopt;
  return std::pair{*t, second};
}

struct Options {
  std::string data_dir;
  std::string documents_dir;
  std::optional<std::string> now;
  int64_t utc_offset = 0;
  std::string update_origin;
  std::string update_ca;
};

int usage(const char* why) {
  std::fprintf(stderr,
               "nilora-harness: %s\nusage: nilora-harness --data-dir DIR [--documents-dir DIR] "
               "[--now YYYY-MM-DDTHH:MM:SS] [--utc-offset MINUTES] [--update-origin URL --update-ca FILE]\n",
               why);
  return 2;
}

// Runs a command through the dispatcher as a page's call does and waits for
// its answer.
nilora::CommandReply invoke_and_wait(App& app, std::string name, nlohmann::json args, std::string window) {
  std::promise<nilora::CommandReply> promise;
  auto answer = promise.get_future();
  app.invoke(std::move(name), std::move(args), std::move(window),
             [&promise](nilora::CommandReply r) { promise.set_value(std::move(r)); });
  return answer.get();
}

// The members of the line's top-level object as the raw texts of their values,
// without reading those values: a call's arguments are decoded by the same
// routine as the desktop program's, from the text as it was sent, so that an
// argument that is not JSON (a lone surrogate escape) is answered as the
// program answers it rather than as a broken line. Nothing for a line whose
// shape is not an object of members.
std::optional<std::map<std::string, std::string_view>> raw_members(std::string_view text) {
  size_t i = 0;
  auto skip_space = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  };
  // Past one string, its quotes included; false when it never ends.
  auto skip_string = [&] {
    for (++i; i < text.size(); ++i) {
      if (text[i] == '\\') ++i;
      else if (text[i] == '"') return ++i, true;
    }
    return false;
  };
  auto skip_value = [&] {
    int depth = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (c == '"') {
        if (!skip_string()) return false;
        if (depth == 0) return true;
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      else if (c == '}' || c == ']') {
        if (depth == 0) return true;
        if (--depth == 0) return ++i, true;
      } else if (depth == 0 && (c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
        return true;
      }
      ++i;
    }
    return depth == 0;
  };
  std::map<std::string, std::string_view> out;
  skip_space();
  if (i >= text.size() || text[i] != '{') return std::nullopt;
  ++i;
  skip_space();
  if (i < text.size() && text[i] == '}') return out;
  for (;;) {
    skip_space();
    const size_t key_at = i;
    if (i >= text.size() || text[i] != '"' || !skip_string()) return std::nullopt;
    auto key = nlohmann::json::parse(text.substr(key_at, i - key_at), nullptr, false);
    if (!key.is_string()) return std::nullopt;
    skip_space();
    if (i >= text.size() || text[i] != ':') return std::nullopt;
    ++i;
    skip_space();
    const size_t value_at = i;
    if (!skip_value() || i == value_at) return std::nullopt;
    out[key.get<std::string>()] = text.substr(value_at, i - value_at);
    skip_space();
    if (i < text.size() && text[i] == ',') {
      ++i;
      continue;
    }
    if (i < text.size() && text[i] == '}') break;
    return std::nullopt;
  }
  ++i;
  skip_space();
  if (i != text.size()) return std::nullopt;
  return out;
}

// `name` and `window` as parsed; `args_text` as it stood in the line.
void handle_call(App& app, FakePlatform& fake, const nlohmann::json& name, std::string_view args_text,
                 const nlohmann::json* window_value) {
  if (!name.is_string()) return print_error("call must name a command as a string");
  std::string window = "settings";
  if (window_value) {
    if (!window_value->is_string()) return print_error("window must be a string");
    window = window_value->get<std::string>();
  }
  // As the desktop shell: an unknown name is answered as such first, and the
  // arguments of a known one are decoded from their text.
  nlohmann::json args = nlohmann::json::object();
  const auto names = app.command_names();
  if (std::find(names.begin(), names.end(), name.get<std::string>()) != names.end()) {
    auto decoded = nilora::decode_call_args(name.get<std::string>(), args_text);
    if (!decoded) return print_error(decoded.error());
    args = std::move(*decoded);
  }
  nilora::CommandReply reply = invoke_and_wait(app, name.get<std::string>(), std::move(args), std::move(window));
  print_events(fake);
  if (reply) print_answer(*reply);
  else print_error(reply.error());
}

// A call line, read or not: its arguments' text goes to the decoder as sent.
// False when the line is no call that can be made out.
bool handle_call_line(App& app, FakePlatform& fake, const nlohmann::json* line, std::string_view text) {
  auto members = raw_members(text);
  if (!members || !members->contains("call")) {
    if (!line || !line->contains("call")) return false;
    // A line the reader took but the scanner did not: its parsed arguments.
    const auto args = line->find("args");
    const auto window = line->find("window");
    handle_call(app, fake, (*line)["call"], args == line->end() ? std::string("{}") : args->dump(),
                window == line->end() ? nullptr : &*window);
    return true;
  }
  // Of a line the reader refused, only the arguments may be what it could not read.
  if (!line) {
    for (const auto& [key, value] : *members)
      if (key != "args" && !nlohmann::json::accept(value)) return false;
  }
  auto name = nlohmann::json::parse((*members)["call"], nullptr, false);
  if (name.is_discarded()) return false;
  std::optional<nlohmann::json> window;
  if (auto it = members->find("window"); it != members->end()) {
    window = nlohmann::json::parse(it->second, nullptr, false);
    if (window->is_discarded()) return false;
  }
  const auto args = members->find("args");
  handle_call(app, fake, name, args == members->end() ? std::string_view("{}") : args->second,
              window ? &*window : nullptr);
  return true;
}

// {"windowEvent":{"label":L,"event":"moved"|"resized"|"minimized"|"close"|"destroyed",...}}:
// what the window system reports. Moves and resizes (physical pixels) are
// applied to the recorded window first; the close task runs before the answer.
void handle_window_event(App& app, FakePlatform& fake, const nlohmann::json& e) {
  if (!e.is_object() || !e.contains("label") || !e["label"].is_string() || !e.contains("event") ||
      !e["event"].is_string())
    return print_error("windowEvent needs a label and an event");
  const std::string label = e["label"].get<std::string>();
  const std::string kind = e["event"].get<std::string>();
  auto number = [&](const char* key) -> std::optional<int32_t> {
    if (!e.contains(key) || !e[key].is_number_integer()) return std::nullopt;
    return e[key].get<int32_t>();
  };
  nilora::WindowEvent event;
  if (kind == "moved") {
    event.kind = nilora::WindowEvent::Kind::Moved;
    event.x = number("x").value_or(0);
    event.y = number("y").value_or(0);
    event.outer_height = number("height");
    fake.page_windows.move(label, event.x, event.y);
  } else if (kind == "resized") {
    fake.page_windows.resize_physical(label, number("width").value_or(0), number("height").value_or(0));
    return print_ok({{"prevented", false}});
  } else if (kind == "minimized") {
    fake.page_windows.set_minimized(label, e.value("minimized", true));
    return print_ok({{"prevented", false}});
  } else if (kind == "close") {
    event.kind = nilora::WindowEvent::Kind::CloseRequested;
  } else if (kind == "destroyed") {
    event.kind = nilora::WindowEvent::Kind::Destroyed;
  } else {
    return print_error("event must be moved, resized, minimized, close or destroyed");
  }
  const bool prevented =
      nilora::on_window_event(app.state(), label, event, [](std::function<void()> task) { task(); });
  print_events(fake);
  print_ok({{"prevented", prevented}});
}

// {"stickyPage":{"answers":B,"save":{"call":NAME,"args":{...}}}}: how sticky
// pages answer a request to store their words: with the given call first, or
// not at all (the request then runs out its limit).
void handle_sticky_page(App& app, FakePlatform& fake, const nlohmann::json& p) {
  if (!p.is_object()) return print_error("stickyPage must be an object");
  const bool answers = p.value("answers", true);
  std::function<void(const std::string&)> on_save;
  if (auto it = p.find("save"); it != p.end() && it->is_object() && it->contains("call")) {
    on_save = [&app, call = *it](const std::string& label) {
      (void)invoke_and_wait(app, call["call"].get<std::string>(), call.value("args", nlohmann::json::object()), label);
    };
  }
  fake.page_windows.set_page_answers(answers, std::move(on_save));
  print_ok(nullptr);
}

// {"monitors":[{"x","y","width","height","scale"}],"pet":INDEX or null}
void handle_monitors(FakePlatform& fake, const nlohmann::json& line) {
  const auto& list = line["monitors"];
  if (!list.is_array()) return print_error("monitors must be a list");
  std::vector<nilora::Monitor> monitors;
  for (const auto& m : list) {
    if (!m.is_object()) return print_error("each monitor is an object");
    monitors.push_back({m.value("x", 0), m.value("y", 0), m.value("width", 0), m.value("height", 0),
                        m.value("scale", 1.0)});
  }
  std::optional<size_t> pet = 0;
  if (auto it = line.find("pet"); it != line.end()) {
    if (it->is_null()) pet.reset();
    else if (it->is_number_unsigned()) pet = it->get<size_t>();
  }
  fake.page_windows.set_monitors(std::move(monitors), pet);
  print_ok(nullptr);
}

// {"screens":[...]}: the screens in the system's order; [] leaves none.
void handle_screens(FakePlatform& fake, const nlohmann::json& list) {
  if (!list.is_array()) return print_error("screens must be a list");
  auto int_of = [](const nlohmann::json& o, const char* key, int32_t d) {
    auto it = o.find(key);
    return it != o.end() && it->is_number_integer() ? it->get<int32_t>() : d;
  };
  std::vector<nilora::Screen> screens;
  for (const auto& s : list) {
    if (!s.is_object()) return print_error("each screen is an object");
    nilora::Screen screen;
    screen.bounds = {int_of(s, "x", 0), int_of(s, "y", 0), int_of(s, "width", 1920), int_of(s, "height", 1080)};
    screen.work_area = screen.bounds;
    if (auto it = s.find("workArea"); it != s.end() && it->is_object())
      screen.work_area = {int_of(*it, "x", screen.bounds.x), int_of(*it, "y", screen.bounds.y),
                          int_of(*it, "width", screen.bounds.width), int_of(*it, "height", screen.bounds.height)};
    auto num = [&](const char* key, double d) {
      auto it = s.find(key);
      return it != s.end() && it->is_number() ? it->get<double>() : d;
    };
    screen.scale = num("scale", 1.0);
    screen.refresh = num("refresh", 60.0);
    screen.primary = s.value("primary", false);
    if (!(screen.scale > 0)) return print_error("scale must be above 0");
    screens.push_back(screen);
  }
  fake.pet_desktop.set_screens(std::move(screens));
  print_ok(nullptr);
}

// {"pointer":{"x","y","pressed"}}: where the cursor is and whether the left
// button is held down.
void handle_pointer(FakePlatform& fake, const nlohmann::json& p) {
  if (!p.is_object()) return print_error("pointer must be an object");
  auto num = [&](const char* key) {
    auto it = p.find(key);
    return it != p.end() && it->is_number() ? it->get<double>() : 0.0;
  };
  fake.pet_desktop.set_pointer({num("x"), num("y")}, p.value("pressed", false));
  print_ok(nullptr);
}

// {"petMoved":{"x","y"}}: the user dragged the pet window; the window system
// reports the move as it does for the program.
void handle_pet_moved(App& app, FakePlatform& fake, const nlohmann::json& p) {
  if (!p.is_object() || !p.contains("x") || !p.contains("y") || !p["x"].is_number_integer() ||
      !p["y"].is_number_integer())
    return print_error("petMoved needs whole numbers x and y");
  const nilora::WindowPoint at{p["x"].get<int32_t>(), p["y"].get<int32_t>()};
  fake.pet_desktop.place(at);
  nilora::WindowEvent event;
  event.kind = nilora::WindowEvent::Kind::Moved;
  event.x = at.x;
  event.y = at.y;
  event.outer_height = fake.pet_desktop.size().height;
  (void)nilora::on_window_event(app.state(), "pet", event, [](std::function<void()> task) { task(); });
  print_events(fake);
  print_ok(nullptr);
}

// What the tray and the shortcuts ask of the shell beyond the platform: the
// quit and the pet's reset are recorded, slow work runs before the answer.
std::vector<std::string> shell_requests;

nilora::ShellActions harness_actions(App& app) {
  nilora::ShellActions actions;
  actions.quiet = nilora::quiet_hooks(app.state());
  actions.quit = [] { shell_requests.push_back("quit"); };
  actions.reset_pet = [] { shell_requests.push_back("reset_position"); };
  actions.spawn = [](std::function<void()> task) { task(); };
  return actions;
}

// {"menu":"ID"}: a click on the tray item ID; its events, then {"ok":null}.
void handle_menu(App& app, FakePlatform& fake, const nlohmann::json& id) {
  if (!id.is_string()) return print_error("menu must name an item id");
  nilora::on_menu_event(app.state(), id.get<std::string>(), harness_actions(app));
  print_events(fake);
  print_ok(nullptr);
}

// {"shortcut":"Ctrl+Alt+N"}: a press of a registered combination.
void handle_shortcut(App& app, FakePlatform& fake, const nlohmann::json& text) {
  if (!text.is_string()) return print_error("shortcut must be a key combination text");
  auto pressed = nilora::parse_key_combination(text.get<std::string>());
  if (!pressed) return print_error("shortcut is not a key combination");
  nilora::on_shortcut(app.state(), *pressed, harness_actions(app));
  print_events(fake);
  print_ok(nullptr);
}

// JSON values are copied and freed recursively; a line nested deeper than any
// real request is refused before it is parsed so that it cannot exhaust the
// stack.
bool nesting_within(std::string_view text, int limit) {
  int depth = 0;
  bool in_string = false, escaped = false;
  for (char ch : text) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (ch == '\\') escaped = true;
      else if (ch == '"') in_string = false;
    } else if (ch == '"') {
      in_string = true;
    } else if (ch == '[' || ch == '{') {
      if (++depth > limit) return false;
    } else if (ch == ']' || ch == '}') {
      --depth;
    }
  }
  return true;
}

void handle_line(App& app, FakePlatform& fake, const std::string& text) {
  if (!nesting_within(text, 128)) return print_error("a line may nest at most 128 levels");
  nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
  if (line.is_discarded()) {
    if (handle_call_line(app, fake, nullptr, text)) return;
    return print_error("not a JSON line");
  }
  if (!line.is_object() || line.size() == 0) return print_error("expected one JSON object per line");

  if (line.contains("call") && handle_call_line(app, fake, &line, text)) return;

  if (auto it = line.find("clock"); it != line.end()) {
    if (!it->is_string()) return print_error("clock must be a text YYYY-MM-DDTHH:MM:SS");
    auto t = parse_wall_clock(it->get<std::string>());
    if (!t) return print_error("clock must be a text YYYY-MM-DDTHH:MM:SS");
    fake.clock.set_local(t->first, t->second);
    return print_ok(nullptr);
  }
  if (auto it = line.find("advance"); it != line.end()) {
    if (!it->is_number() || !(it->get<double>() >= 0) || it->get<double>() > 10.0 * 365 * 86400)
      return print_error("advance must be a number of seconds, not negative");
    // Fractions reach the millisecond: a session's last half second matters.
    fake.clock.advance_ms(static_cast<int64_t>(std::llround(it->get<double>() * 1000)));
    return print_ok(nullptr);
  }
  if (auto it = line.find("context"); it != line.end()) {
    std::string err = fake.context.apply(*it);
    if (!err.empty()) return print_error(err);
    return print_ok(nullptr);
  }
  if (auto it = line.find("audio"); it != line.end()) {
    if (!it->is_object() || !it->contains("failing") || !(*it)["failing"].is_boolean())
      return print_error("audio takes {\"failing\":true or false}");
    fake.audio.set_failing((*it)["failing"].get<bool>());
    return print_ok(nullptr);
  }
  if (line.contains("tick")) {
    auto& pass = app.state().steps.scheduler_pass;
    if (!pass) return print_error("scheduler not available");
    nilora::Result<int64_t> r = nilora::fail(nilora::AppError::framework("scheduler pass failed"));
    try {
      r = pass(app.state());
    } catch (const std::exception& e) {
      r = nilora::fail(nilora::AppError::framework(e.what()));
    }
    print_events(fake);
    if (!r) return print_error(r.error().message());
    return print_ok({{"sleepSeconds", *r}});
  }
  if (line.contains("windows")) {
    nlohmann::json recorded = fake.recorded();
    if (!shell_requests.empty()) recorded["shellRequests"] = shell_requests;
    return print_ok(recorded);
  }
  if (auto it = line.find("menu"); it != line.end()) return handle_menu(app, fake, *it);
  if (auto it = line.find("shortcut"); it != line.end()) return handle_shortcut(app, fake, *it);
  if (auto it = line.find("windowEvent"); it != line.end()) return handle_window_event(app, fake, *it);
  if (auto it = line.find("stickyPage"); it != line.end()) return handle_sticky_page(app, fake, *it);
  if (line.contains("monitors")) return handle_monitors(fake, line);
  if (auto it = line.find("screens"); it != line.end()) return handle_screens(fake, *it);
  if (auto it = line.find("pointer"); it != line.end()) return handle_pointer(fake, *it);
  if (auto it = line.find("petMoved"); it != line.end()) return handle_pet_moved(app, fake, *it);
  if (line.contains("waitMotion")) {
    while (app.state().motion.busy->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return print_ok(nullptr);
  }
  if (line.contains("commands")) return print_ok(app.command_names());
  if (line.contains("prefsKeys")) return print(ojson{{"ok", nilora::settings_key_table()}});
  return print_error("unknown request: expected call, clock, advance, context, tick, windows or commands");
}

// One input line: blank lines are skipped, and a fault of the harness itself
// answers as an error instead of ending the run.
void serve_line(App& app, FakePlatform& fake, const std::string& text) {
  if (text.find_first_not_of(" \t\r") == std::string::npos) return;
  try {
    handle_line(app, fake, text);
  } catch (const std::exception& e) {
    print_error(std::string("harness fault: ") + e.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // JSON lines end in "\n" alone on every system.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  Options opt;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--data-dir") {
      if (!(v = value())) return usage("--data-dir needs a folder");
      opt.data_dir = v;
    } else if (a == "--documents-dir") {
      if (!(v = value())) return usage("--documents-dir needs a folder");
      opt.documents_dir = v;
    } else if (a == "--now") {
      if (!(v = value())) return usage("--now needs YYYY-MM-DDTHH:MM:SS");
      opt.now = v;
    } else if (a == "--utc-offset") {
      if (!(v = value())) return usage("--utc-offset needs minutes");
      char* end = nullptr;
      long long m = std::strtoll(v, &end, 10);
      if (!*v || *end || m < -24 * 60 || m > 24 * 60) return usage("--utc-offset must be minutes from -1440 to 1440");
      opt.utc_offset = m;
    } else if (a == "--update-origin") {
      if (!(v = value())) return usage("--update-origin needs an https address");
      opt.update_origin = v;
    } else if (a == "--update-ca") {
      if (!(v = value())) return usage("--update-ca needs a certificate file");
      opt.update_ca = v;
    } else {
      return usage("unknown argument");
    }
  }
  if (opt.data_dir.empty()) return usage("--data-dir is required");
  if (opt.update_origin.empty() != opt.update_ca.empty())
    return usage("--update-origin and --update-ca go together");
  if (!opt.update_origin.empty() && !opt.update_origin.starts_with("https://"))
    return usage("--update-origin must be an https address");

  FakePlatform fake;
  fake.clock.set_offset_minutes(opt.utc_offset);
  if (opt.now) {
    auto t = parse_wall_clock(*opt.now);
    if (!t) return usage("--now must be YYYY-MM-DDTHH:MM:SS");
    fake.clock.set_local(t->first, t->second);
  } else {
    auto real = nilora::SystemClock().now();
    fake.clock.set_utc_ms(real.utc_ms);
  }

  // As the program does: one process per data folder, taken before the
  // database is opened, so two harnesses never race through the migrations.
  auto folder_lock = nilora::FolderLock::take(opt.data_dir);
  if (!folder_lock || !*folder_lock) {
    const std::string why =
        folder_lock ? nilora::FolderLock::in_use_text(opt.data_dir) : folder_lock.error().message();
    std::fprintf(stderr, "Failed to setup app: %s\n", why.c_str());
    return 1;
  }

  // Without --documents-dir there is no documents folder, as on a machine
  // where the system cannot name one.
  nilora::AppPaths paths{opt.data_dir, opt.documents_dir};
  nilora::SetupOptions setup;
  setup.start_background = false;
  setup.folder_lock = &**folder_lock;
  auto app = App::setup(fake.platform, paths, setup);
  if (!app) {
    std::fprintf(stderr, "Failed to setup app: %s\n", app.error().message().c_str());
    return 1;
  }
  // The real feed, but only for a test server whose certificate is given;
  // without it every check fails and nothing leaves the machine.
  if (!opt.update_origin.empty()) {
#ifdef _WIN32
    // The Windows build has no HTTPS transport yet.
    std::fprintf(stderr, "--update-origin needs the Linux build\n");
    return 2;
#else
    nilora::set_update_feed((*app)->state(), std::make_shared<nilora::HttpsUpdateFeed>(
                                         std::make_shared<nilora::CurlHttpsGet>(opt.update_ca), opt.update_origin));
#endif
  }
  // Start-up sends nothing a driver waits for; only replies follow input.
  (void)fake.events.take();

  std::string text;
  while (std::getline(std::cin, text)) serve_line(**app, fake, text);
  // The driver's passes started these jobs and it reads what they left; the
  // core's stop would cut an update check short.
  nilora::runtime_of((*app)->state()).wait_for_jobs();
  (*app)->shutdown();
  return 0;
}
