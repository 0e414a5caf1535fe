// libFuzzer target: a command's argument text through the decoder, and the
// payload through every argument reader and the record readers behind them
// (repeat rules, batch items, settings patches). A refusal must be a text a
// page can receive.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/args.h"
#include "lib/call_args.h"
#include "reminders/actions.h"
#include "repeat/repeat.h"
#include "storage/settings/prefs.h"
#include "storage/settings/repair.h"

namespace {

// Every failure text goes back to a page as JSON: it must be valid UTF-8.
void check_text(const std::string& text) {
  try {
    (void)nlohmann::json(text).dump();
  } catch (const nlohmann::json::exception&) {
    std::abort();
  }
}

void read_all(const nlohmann::json& payload, std::string_view key) {
  using nilora::Args;
  auto each = [&](auto read) {
    Args a("fuzz_command", payload);
    read(a);
    check_text(a.failure());
  };
  each([&](Args& a) { a.text(key); });
  each([&](Args& a) { a.boolean(key); });
  each([&](Args& a) { a.u32(key); });
  each([&](Args& a) { a.u64(key); });
  each([&](Args& a) { a.i64(key); });
  each([&](Args& a) { a.number(key); });
  each([&](Args& a) { a.texts(key); });
  each([&](Args& a) { a.local_datetime(key); });
  each([&](Args& a) { a.json(key); });
  each([&](Args& a) { a.opt_text(key); });
  each([&](Args& a) { a.opt_boolean(key); });
  each([&](Args& a) { a.opt_json(key); });
  each([&](Args& a) { a.one_of(key, {"move", "eyes", "water", "stretch", "break"}); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The text as a page sent it: whatever it holds, the refusal names it in UTF-8.
  if (auto decoded = nilora::decode_call_args("fuzz_command", text); !decoded) check_text(decoded.error());
  const auto payload = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (payload.is_discarded()) return 0;

  for (std::string_view key : {"text", "due", "repeat", "afterCall", "id", "ids", "minutes", "items", "patch"})
    read_all(payload, key);

  if (auto rule = nilora::repeat_rule_from_value(payload); !rule) check_text(rule.error());
  if (payload.is_object()) {
    if (auto it = payload.find("repeat"); it != payload.end()) (void)nilora::repeat_rule_from_value(*it);
    if (auto in = nilora::reminder_input_from_json(payload); !in) check_text(in.error());
    if (auto next = nilora::apply_patch(nilora::default_settings(), payload); !next)
      check_text(next.error().message());
    std::vector<nilora::StoredSetting> rows;
    for (const auto& [key, value] : payload.items()) rows.push_back({key, value.dump()});
    (void)nilora::settings_from_stored(rows);
  }
  if (payload.is_array()) {
    for (const auto& item : payload) {
      if (auto in = nilora::reminder_input_from_json(item); !in) check_text(in.error());
    }
  }
  return 0;
}
