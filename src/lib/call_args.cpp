#include "lib/call_args.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "lib/args.h"
#include "lib/duplicate_keys.h"
#include "lib/json_walk.h"

namespace nilora {

namespace {

constexpr std::string_view kNumberTooLarge = "number too large";
constexpr std::string_view kUnreadableJson = "unreadable JSON";
// The reader's longest description of a fault is under 90 characters.
constexpr size_t kLongestReason = 120;

// Follows the reader through a text that failed, to learn which argument's
// value it was in when it stopped.
class Locator final : public JsonWalk {
 public:
  // Set once the reader stops: the argument, when it stopped inside one's value.
  std::optional<std::string> argument;
  size_t stopped_at = 0;
  std::string message;

  bool key(string_t& k) override {
    if (depth_ == 1 && top_is_object_) {
      key_ = k;
      in_value_ = true;
    }
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
    stopped_at = position;
    message = e.what();
    if (in_value_) argument = key_;
    return false;
  }

 private:
  bool value() override {
    if (depth_ == 1) in_value_ = false;
    return true;
  }
  bool open(bool array) override {
    if (depth_ == 0) top_is_object_ = !array;
    ++depth_;
    return true;
  }
  bool close() override {
    --depth_;
    return value();
  }

  size_t depth_ = 0;
  bool top_is_object_ = false;
  bool in_value_ = false;
  std::string key_;
};

std::optional<unsigned> hex4(std::string_view s) {
  if (s.size() < 4) return std::nullopt;
  unsigned v = 0;
  for (char c : s.substr(0, 4)) {
    v <<= 4;
    if (c >= '0' && c <= '9') v |= static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') v |= static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') v |= static_cast<unsigned>(c - 'A' + 10);
    else return std::nullopt;
  }
  return v;
}

// The first surrogate escape that is not half of a pair: the one the reader
// stopped at.
std::optional<unsigned> first_lone_surrogate(std::string_view text) {
  std::optional<unsigned> lead;  // a first half waiting for its second
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '\\') continue;
    std::optional<unsigned> unit;
    if (text[i + 1] == 'u') unit = hex4(text.substr(i + 2));
    if (lead && !(unit && *unit >= 0xDC00 && *unit <= 0xDFFF)) return lead;
    if (lead) {
      lead.reset();
    } else if (unit && *unit >= 0xDC00 && *unit <= 0xDFFF) {
      return unit;
    } else if (unit && *unit >= 0xD800 && *unit <= 0xDBFF) {
      lead = unit;
    }
    i += unit ? 5 : 1;  // an escaped character never starts another escape
    if (lead && (i + 1 >= text.size() || text[i + 1] != '\\')) return lead;
  }
  return lead;
}

}  // namespace

std::string call_text_from_utf16(std::u16string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  auto put = [&out](char32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  };
  size_t backslashes = 0;  // how many run just before this unit
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    const bool lead = u >= 0xD800 && u <= 0xDBFF;
    const bool trail = u >= 0xDC00 && u <= 0xDFFF;
    if (lead && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      put(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00));
      ++i;
    } else if ((lead || trail) && backslashes % 2 == 0) {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
    } else if (lead || trail) {
      put(0xFFFD);
    } else {
      put(u);
    }
    backslashes = u == u'\\' ? backslashes + 1 : 0;
  }
  return out;
}

std::string unreadable_json_reason(std::string_view text, size_t stopped_at, std::string_view reader_message) {
  if (reader_message.find("surrogate") != std::string_view::npos) {
    if (auto unit = first_lone_surrogate(text.substr(0, std::min(stopped_at, text.size())))) {
      static constexpr char kHex[] = "0123456789abcdef";
      std::string escape = "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) escape += kHex[(*unit >> shift) & 0xF];
      return "lone surrogate `" + escape + "` in a string";
    }
  }
  // The reader names a number it cannot hold by quoting all of it, and a
  // page can send megabytes of digits.
  if (reader_message.starts_with("[json.exception.out_of_range.406]")) return std::string(kNumberTooLarge);
  if (!reader_message.starts_with("[json.exception.parse_error.101]")) return std::string(kUnreadableJson);
  // "[json.exception.parse_error.101] parse error at line 1, column 9: syntax
  // error while parsing value - invalid literal; last read: 'nul'": the part
  // after the dash. Its words up to "; last read" are the reader's own (the
  // lexer's fixed description of the fault); everything after is what was
  // read, and a string value may hold anything, the reader's own words too,
  // so nothing after it is kept.
  std::string_view m = reader_message;
  const auto dash = m.find(" - ");
  if (dash == std::string_view::npos) return std::string(kUnreadableJson);
  m.remove_prefix(dash + 3);
  if (auto read = m.find("; last read: "); read != std::string_view::npos) m = m.substr(0, read);
  const bool plain = !m.empty() && m.size() <= kLongestReason &&
                     std::all_of(m.begin(), m.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
  return plain ? std::string(m) : std::string(kUnreadableJson);
}

std::string unreadable_args_text(std::string_view command, std::string_view reason) {
  return "command " + std::string(command) + " arguments are not valid JSON: " + std::string(reason);
}

std::string call_too_large_text(std::string_view command) {
  return "command " + std::string(command) + " arguments are too large";
}

std::expected<nlohmann::json, std::string> decode_call_args(std::string_view command, std::string_view text) {
  auto args = nlohmann::json::parse(text, nullptr, false);
  if (args.is_discarded()) {
    Locator where;
    (void)nlohmann::json::sax_parse(text, &where);
    const std::string reason = unreadable_json_reason(text, where.stopped_at, where.message);
    if (where.argument) return std::unexpected(invalid_arg_text(command, caller_name(*where.argument), reason));
    return std::unexpected(unreadable_args_text(command, reason));
  }
  // The parsed value keeps only the last of a key given twice; the record
  // readers refuse such a key instead, so it is looked for in the text.
  if (auto refused = duplicate_field_failure(command, duplicate_keys(text))) return std::unexpected(*refused);
  return args;
}

}  // namespace nilora
