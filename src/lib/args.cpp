/*
 * Turns a command's JSON arguments into typed C++ values and words the refusal when one does not
 * fit. Typed reads go through `require` or `optional`, which find the key and hand back a pointer
 * into the stored payload, or null. The reader then checks the value's kind and copies or converts
 * it, or records a reason through `fail`. `failure_` is the shared state: once it is set, both
 * lookups answer null, so later reads do nothing and the reported text belongs to the earliest bad
 * argument in reading order.
 */
#include "lib/args.h"

#include <cmath>
#include <limits>

namespace nilora {

std::string missing_key_text(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string invalid_arg_text(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

// The name is shortened here because it comes from the caller and matched no command; the two
// texts above insert command and key at full length.
std::string command_not_found_text(std::string_view command) {
  return "command " + caller_name(command) + " not found";
}

std::string caller_name(std::string_view name) {
  constexpr size_t kWhole = 32;
  constexpr size_t kCut = 24;
  if (name.size() <= kWhole) return std::string(name);
  // The cut steps back to the start of a character, so that a refusal never
  // carries half of one.
  size_t cut = kCut;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return std::string(name.substr(0, cut)) + "...";
}

namespace {

using Json = nlohmann::json;

// How a value is described in a refusal: its JSON kind and, for scalars, the
// value itself, shortened so that a huge text never floods the reply.
std::string describe(const Json& v) {
  std::string shown;
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::string: {
      // `dump` adds the quotes and escapes, and the limit counts them: 38 plain characters give 40
      // bytes and are shown whole. With 39, the opening quote and 36 characters are kept, then an
      // ellipsis and a new closing quote.
      shown = v.dump();
      if (shown.size() <= 40) return "string " + shown;
      // The cut steps back to the start of a character, so that a refusal
      // never carries half of one.
      size_t cut = 37;
      while (cut > 1 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
      return "string " + shown.substr(0, cut) + "...\"";
    }
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + v.dump() + "`";
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "a list";
    default: return "an unreadable value";
  }
}

std::string expected_found(std::string_view what, const Json& v) {
  return "expected " + std::string(what) + ", found " + describe(v);
}

// Reads an integer within [lo, hi]; floats (also whole ones such as 2.0) and
// strings are refused.
template <class T>
std::optional<T> read_integer(const Json& v, std::string_view what, std::string& reason) {
  // Unsigned must be tested first, because the library's `is_number_integer` is also true for
  // unsigned values, and reading a huge one as int64_t would turn it negative. For uint32_t,
  // 4294967295 passes and 4294967296 is refused; for int64_t, 9223372036854775808 is refused here.
  if (v.is_number_unsigned()) {
    uint64_t u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
      reason = "integer `" + v.dump() + "` is out of range, expected " + std::string(what);
      return std::nullopt;
    }
    return static_cast<T>(u);
  }
  if (v.is_number_integer()) {
    int64_t i = v.get<int64_t>();
    if constexpr (std::is_unsigned_v<T>) {
      // The sign is checked before the cast to uint64_t below, which would turn -1 into a huge
      // positive number and report it as out of range instead of negative.
      if (i < 0) {
        reason = "integer `" + v.dump() + "` is negative, expected " + std::string(what);
        return std::nullopt;
      }
      if (static_cast<uint64_t>(i) > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
        reason = "integer `" + v.dump() + "` is out of range, expected " + std::string(what);
        return std::nullopt;
      }
    } else {
      if (i < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
          i > static_cast<int64_t>(std::numeric_limits<T>::max())) {
        reason = "integer `" + v.dump() + "` is out of range, expected " + std::string(what);
        return std::nullopt;
      }
    }
    return static_cast<T>(i);
  }
  reason = expected_found(what, v);
  return std::nullopt;
}

}  // namespace

// The payload's shape is not checked here. One that is not an object fails at the first required
// read, while optional reads treat it as having no keys.
Args::Args(std::string command, nlohmann::json payload) : command_(std::move(command)), payload_(std::move(payload)) {}

const std::string& Args::failure() const {
  // The function returns a reference, so the empty text needs storage that outlives the call.
  static const std::string none;
  return failure_ ? *failure_ : none;
}

void Args::missing(std::string_view key) {
  if (!failure_) failure_ = missing_key_text(command_, key);
}

void Args::fail(std::string_view key, std::string_view reason) {
  if (!failure_) failure_ = invalid_arg_text(command_, key, reason);
}

const nlohmann::json* Args::require(std::string_view key) {
  if (failure_) return nullptr;
  if (!payload_.is_object()) {
    missing(key);
    return nullptr;
  }
  auto it = payload_.find(key);
  if (it == payload_.end()) {
    missing(key);
    return nullptr;
  }
  // A key that holds null counts as present: `text` then refuses it with "expected a string, found
  // null", while `json` hands it on. The pointer refers into `payload_`, so it must not outlive
  // this object.
  return &*it;
}

const nlohmann::json* Args::optional(std::string_view key) {
  // Null here can mean an absent value or an earlier failure, and the opt_ readers pass both on as
  // nullopt; only `ok()` tells them apart.
  if (failure_ || !payload_.is_object()) return nullptr;
  auto it = payload_.find(key);
  if (it == payload_.end() || it->is_null()) return nullptr;
  return &*it;
}

std::optional<std::string> Args::text(std::string_view key) {
  const Json* v = require(key);
  if (!v) return std::nullopt;
  if (!v->is_string()) {
    fail(key, expected_found("a string", *v));
    return std::nullopt;
  }
  return v->get<std::string>();
}

std::optional<std::string> Args::opt_text(std::string_view key) {
  const Json* v = optional(key);
  if (!v) return std::nullopt;
  if (!v->is_string()) {
    fail(key, expected_found("a string or null", *v));
    return std::nullopt;
  }
  return v->get<std::string>();
}

std::optional<bool> Args::boolean(std::string_view key) {
  const Json* v = require(key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) {
    fail(key, expected_found("a boolean", *v));
    return std::nullopt;
  }
  return v->get<bool>();
}

std::optional<bool> Args::opt_boolean(std::string_view key) {
  const Json* v = optional(key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) {
    fail(key, expected_found("a boolean or null", *v));
    return std::nullopt;
  }
  return v->get<bool>();
}

std::optional<uint32_t> Args::u32(std::string_view key) {
  const Json* v = require(key);
  if (!v) return std::nullopt;
  std::string reason;
  auto r = read_integer<uint32_t>(*v, "an unsigned 32-bit integer", reason);
  // `reason` is filled only when `read_integer` refuses, so it is used only when there is no
  // result.
  if (!r) fail(key, reason);
  return r;
}

std::optional<uint64_t> Args::u64(std::string_view key) {
  const Json* v = require(key);
  if (!v) return std::nullopt;
  std::string reason;
  auto r = read_integer<uint64_t>(*v, "an unsigned 64-bit integer", reason);
  if (!r) fail(key, reason);
  return r;
}

std::optional<int64_t> Args::i64(std::string_view key) {
  const Json* v = require(key);
  if (!v) return std::nullopt;
  std::string reason;
  auto r = read_integer<int64_t>(*v, "a signed 64-bit integer", reason);
  if (!r) fail(key, reason);
  return r;
}

std::optional<int64_t> Args::opt_i64(std::string_view key) {
  const Json* v = optional(key);
  if (!v) return std::nullopt;
  std::string reason;
  auto r = read_integer<int64_t>(*v, "a signed 64-bit integer or null", reason);
  if (!r) fail(key, reason);
  return r;
}

std::optional<double> Args::number(std::string_view key) {
  const Json* v = require(key);
  if (!v) return std::nullopt;
  if (!v->is_number()) {
    fail(key, expected_found("a number", *v));
    return std::nullopt;
  }
  // Integers are accepted too and converted to double, which is exact up to 2^53; 9007199254740993
  // becomes 9007199254740992.
  return v->get<double>();
}

std::optional<std::vector<std::string>> Args::texts(std::string_view key) {
  const Json* v = require(key);
  if (!v) return std::nullopt;
  if (!v->is_array()) {
    fail(key, expected_found("a list of strings", *v));
    return std::nullopt;
  }
  std::vector<std::string> out;
  out.reserve(v->size());
  for (size_t i = 0; i < v->size(); ++i) {
    const Json& item = (*v)[i];
    if (!item.is_string()) {
      // One bad item refuses the whole list, and positions count from 0: ["a", 5] gives "item 1:
      // expected a string, found integer `5`". An empty list is valid and yields an empty vector.
      fail(key, "item " + std::to_string(i) + ": " + expected_found("a string", item));
      return std::nullopt;
    }
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::optional<LocalDateTime> Args::local_datetime(std::string_view key) {
  const Json* v = require(key);
  if (!v) return std::nullopt;
  std::optional<LocalDateTime> t;
  // `get_ref` throws on a value of another kind, so the string test comes first; a non-string
  // leaves `t` empty and gets the same refusal as a malformed date.
  if (v->is_string()) t = parse_local_datetime(v->get_ref<const std::string&>());
  if (!t) fail(key, "expected YYYY-MM-DDTHH:MM");
  return t;
}

std::optional<size_t> Args::one_of(std::string_view key, std::initializer_list<std::string_view> words) {
  const Json* v = require(key);
  if (!v) return std::nullopt;
  if (v->is_string()) {
    size_t i = 0;
    for (std::string_view w : words) {
      // The comparison is exact, including case. Callers receive a position, so reordering `words`
      // changes what each index means to them.
      if (v->get_ref<const std::string&>() == w) return i;
      ++i;
    }
  }
  std::string allowed;
  for (std::string_view w : words) allowed += (allowed.empty() ? "`" : ", `") + std::string(w) + "`";
  // `substr(7)` drops the leading "string " from the description and leaves just the quoted,
  // possibly shortened word.
  if (v->is_string()) fail(key, "unknown word " + describe(*v).substr(7) + ", expected one of " + allowed);
  else fail(key, expected_found("one of " + allowed, *v));
  return std::nullopt;
}

std::optional<nlohmann::json> Args::json(std::string_view key) {
  const nlohmann::json* v = require(key);
  if (!v) return std::nullopt;
  // Returns a copy, so the result stays valid after this object is gone.
  return *v;
}

std::optional<nlohmann::json> Args::opt_json(std::string_view key) {
  const nlohmann::json* v = optional(key);
  if (!v) return std::nullopt;
  return *v;
}

}  // namespace nilora
