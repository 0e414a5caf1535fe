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
//   {"advance":SECONDS}            -> moves both clocks on; {"ok":null}
//   {"context":{...}}              -> sets user-context answers; {"ok":null}
//   {"audio":{"failing":B}}         -> later plays of the sound output fail (or work); {"ok":null}
//   {"tick":true}                  -> one scheduler pass: its events, then
//                                     {"ok":{"sleepSeconds":N}}
//   {"windows":true}               -> {"ok":{pet, stickies, windows, sounds, opened}}
//   {"commands":true}              -> {"ok":[every command name]}
//   {"prefsKeys":true}             -> {"ok":[{"key","type","default"} per
//                                     settings key, in record order]}
//
// A malformed line answers {"error":"..."}; blank lines are skipped. End of
// input shuts the core down as the program would and exits 0.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "clock/clock.h"
#include "core/app.h"
#include "storage/settings/prefs.h"
#include "support/fake_platform.h"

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
};

int usage(const char* why) {
  std::fprintf(stderr,
               "nilora-harness: %s\nusage: nilora-harness --data-dir DIR [--documents-dir DIR] "
               "[--now YYYY-MM-DDTHH:MM:SS] [--utc-offset MINUTES]\n",
               why);
  return 2;
}

void handle_call(App& app, FakePlatform& fake, const nlohmann::json& line) {
  const auto& name = line["call"];
  if (!name.is_string()) return print_error("call must name a command as a string");
  nlohmann::json args = nlohmann::json::object();
  if (auto it = line.find("args"); it != line.end()) args = *it;
  std::string window = "settings";
  if (auto it = line.find("window"); it != line.end()) {
    if (!it->is_string()) return print_error("window must be a string");
    window = it->get<std::string>();
  }
  std::promise<nilora::CommandReply> promise;
  auto answer = promise.get_future();
  app.invoke(name.get<std::string>(), std::move(args), std::move(window),
             [&promise](nilora::CommandReply r) { promise.set_value(std::move(r)); });
  nilora::CommandReply reply = answer.get();
  print_events(fake);
  if (reply) print_answer(*reply);
  else print_error(reply.error());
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
  if (line.is_discarded()) return print_error("not a JSON line");
  if (!line.is_object() || line.size() == 0) return print_error("expected one JSON object per line");

  if (line.contains("call")) return handle_call(app, fake, line);

  if (auto it = line.find("clock"); it != line.end()) {
    if (!it->is_string()) return print_error("clock must be a text YYYY-MM-DDTHH:MM:SS");
    auto t = parse_wall_clock(it->get<std::string>());
    if (!t) return print_error("clock must be a text YYYY-MM-DDTHH:MM:SS");
    fake.clock.set_local(t->first, t->second);
    return print_ok(nullptr);
  }
  if (auto it = line.find("advance"); it != line.end()) {
    if (!it->is_number_integer() || it->get<int64_t>() < 0 || it->get<int64_t>() > 10LL * 365 * 86400)
      return print_error("advance must be a whole number of seconds, not negative");
    fake.clock.advance_ms(it->get<int64_t>() * 1000);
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
  if (line.contains("windows")) return print_ok(fake.recorded());
  if (line.contains("commands")) return print_ok(app.command_names());
  if (line.contains("prefsKeys")) return print(ojson{{"ok", nilora::settings_key_table()}});
  return print_error("unknown request: expected call, clock, advance, context, tick, windows or commands");
}

}  // namespace

int main(int argc, char** argv) {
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
    } else {
      return usage("unknown argument");
    }
  }
  if (opt.data_dir.empty()) return usage("--data-dir is required");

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

  // Without --documents-dir there is no documents folder, as on a machine
  // where the system cannot name one.
  nilora::AppPaths paths{opt.data_dir, opt.documents_dir};
  nilora::SetupOptions setup;
  setup.start_background = false;
  auto app = App::setup(fake.platform, paths, setup);
  if (!app) {
    std::fprintf(stderr, "Failed to setup app: %s\n", app.error().message().c_str());
    return 1;
  }
  // Start-up sends nothing a driver waits for; only replies follow input.
  (void)fake.events.take();

  std::string text;
  while (std::getline(std::cin, text)) {
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    try {
      handle_line(**app, fake, text);
    } catch (const std::exception& e) {
      print_error(std::string("harness fault: ") + e.what());
    }
  }
  (*app)->shutdown();
  return 0;
}
