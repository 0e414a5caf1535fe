// libFuzzer target: a command's argument text through the decoder, and the
// payload through every argument reader and the record readers behind them
// (repeat rules, batch items, settings patches). A refusal must be a text a
// page can receive; a refusal of the text itself must not repeat it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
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

// A refusal of the argument text names the argument and the kind of fault:
// of what the page sent it carries at most a name (32 bytes, or 24 and "...")
// and a surrogate's escape, never the rest (a number of megabytes, the words
// of a string in which the reader stopped).
void check_decode_refusal(const std::string& answer) {
  static const std::string kName = R"(([\s\S]{0,32}|[\s\S]{1,24}\.\.\.))";
  static const std::string kToken =
      R"((<uninitialized>|true literal|false literal|null literal|string literal|number literal|'\['|'\{'|'\]'|'\}'|':'|','|<parse error>|end of input|'\[', '\{', or a literal|unknown token))";
  static const std::string kFault =
      "(lone surrogate `\\\\u[0-9a-f]{4}` in a string|number too large|unreadable JSON|invalid literal"
      R"(|invalid number; expected (digit after '-'|digit after '\.'|'\+', '-', or digit after exponent|digit after exponent sign))"
      R"(|invalid string: (missing closing quote|ill-formed UTF-8 byte|forbidden character after backslash|'\\u' must be followed by 4 hex digits)"
      R"(|surrogate U\+D800\.\.U\+DBFF must be followed by U\+DC00\.\.U\+DFFF|surrogate U\+DC00\.\.U\+DFFF must follow U\+D800\.\.U\+DBFF)"
      R"(|control character U\+00[01][0-9A-F] \([A-Z0-9]{2,3}\) must be escaped to \\u00[01][0-9A-F]( or \\[bfnrt])?))"
      R"(|invalid BOM; must be 0xEF 0xBB 0xBF if given|invalid comment; [ -~]{1,40})" "|unexpected " +
      kToken + "(; expected " + kToken + ")?|duplicate field `" + kName + "`)";
  static const std::regex kShape("invalid args `" + kName + "` for command `fuzz_command`: " + kFault +
                                 "|command fuzz_command arguments are not valid JSON: " + kFault);
  // Bounded before the pattern is tried: a long answer fails by its length.
  if (answer.size() > 300 || !std::regex_match(answer, kShape)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The text as a page sent it: whatever it holds, the refusal names it in UTF-8.
  if (auto decoded = nilora::decode_call_args("fuzz_command", text); !decoded) {
    check_text(decoded.error());
    check_decode_refusal(decoded.error());
  }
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
