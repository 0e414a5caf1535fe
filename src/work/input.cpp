/*
 * Decodes the record arguments of the project, task and plan commands into their input structs.
 * Each reader builds a Record, which checks the shape of the whole object first, then asks it for
 * the fields one by one. Refusals go to the shared Args, whose state in turn switches off later
 * reads. A struct is built only when each of its fields was read, and text limits are left to the
 * code that stores the values.
 */
#include "work/input.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <string>

#include "lib/args.h"

namespace nilora {
namespace {

using Json = nlohmann::json;

// Names the received value for a refusal. Numbers and booleans show their value, as in "integer
// `5`", while strings, arrays and objects show only their kind, so long content stays out of the
// message.
std::string describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::string: return "a string";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + v.dump() + "`";
    case Json::value_t::array: return "sequence";
    default: return "map";
  }
}

// One record under `key`. The first refusal goes to Args::fail; once one is
// recorded every later read answers nothing.
class Record {
 public:
  Record(Args& args, std::string_view key, std::string_view type, std::initializer_list<std::string_view> fields)
      : args_(args), key_(key) {
    // An earlier argument has already failed, so this one is not looked at.
    if (!args.ok()) return;
    auto value = args.json(key);
    if (!value) return;
    if (!value->is_object()) {
      refuse("invalid type: " + describe(*value) + ", expected struct " + std::string(type));
      return;
    }
    // Unknown names are looked for before any field is read, so an object with both an unknown and
    // a missing field is refused for the unknown one.
    for (const auto& [name, _] : value->items()) {
      if (std::find(fields.begin(), fields.end(), name) == fields.end()) {
        std::string expected;
        // Builds a list such as "`name`, `checkpoint`, `nextStep`" in the order the caller gave.
        for (std::string_view f : fields) expected += (expected.empty() ? "`" : ", `") + std::string(f) + "`";
        refuse("unknown field `" + caller_name(name) + "`, expected one of " + expected);
        return;
      }
    }
    // Set only after all checks have passed. Until then value_ is null, which makes ok() false and
    // stops the reads.
    value_ = std::move(*value);
  }

  bool ok() const { return args_.ok() && value_.is_object(); }

  // nullptr when absent (after refusing it when required).
  const Json* get(std::string_view field, bool required) {
    if (!ok()) return nullptr;
    auto it = value_.find(field);
    if (it == value_.end()) {
      if (required) refuse("missing field `" + std::string(field) + "`");
      return nullptr;
    }
    // The pointer leads into value_, so it must not outlive this Record.
    return &*it;
  }

  std::optional<std::string> text(std::string_view field) {
    const Json* v = get(field, true);
    if (!v) return std::nullopt;
    if (!v->is_string()) return wrong(*v, "a string");
    return v->get<std::string>();
  }

  // Absent or null both read as no value.
  std::optional<std::optional<std::string>> text_or_null(std::string_view field) {
    // The two optionals mean different things: an empty outer one is a failure, an empty inner one
    // is a valid "no value". This test keeps an earlier failure from passing as the second.
    if (!ok()) return std::nullopt;
    const Json* v = get(field, false);
    if (!v || v->is_null()) return std::optional<std::string>{};
    if (!v->is_string()) return wrong(*v, "a string or null");
    return std::optional<std::string>{v->get<std::string>()};
  }

  // A default makes the field optional, but only when it is absent: with a default of false, a
  // missing "today" reads as false, while "today": null is refused as a wrong type.
  std::optional<bool> boolean(std::string_view field, std::optional<bool> when_absent = std::nullopt) {
    const Json* v = get(field, !when_absent.has_value());
    // get() answers nullptr both for an absent field and after a failure; ok() tells them apart so
    // that a failed record never yields the default.
    if (!v) return ok() ? when_absent : std::nullopt;
    if (!v->is_boolean()) return wrong(*v, "a boolean");
    return v->get<bool>();
  }

  std::optional<int64_t> i64(std::string_view field) {
    const Json* v = get(field, true);
    if (!v) return std::nullopt;
    // The library's is_number_integer() is also true for unsigned values, so those are excluded
    // here and get their own range test below.
    if (v->is_number_integer() && !v->is_number_unsigned()) return v->get<int64_t>();
    // Without this bound 9223372036854775808 would turn negative in the cast. Floating point
    // values are refused even when whole, such as 1.0.
    if (v->is_number_unsigned() && v->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      return static_cast<int64_t>(v->get<uint64_t>());
    }
    return wrong(*v, "i64");
  }

 private:
  void refuse(const std::string& reason) { args_.fail(key_, reason); }
  // Returns nullopt so that each typed reader can refuse and leave in one statement.
  std::nullopt_t wrong(const Json& v, std::string_view expected) {
    refuse("invalid type: " + describe(v) + ", expected " + std::string(expected));
    return std::nullopt;
  }

  Args& args_;
  std::string key_;
  Json value_;
};

}  // namespace

std::optional<ProjectInput> read_project_input(Args& args, std::string_view key) {
  Record r(args, key, "ProjectInput", {"name", "checkpoint", "nextStep"});
  // The fields are read without testing between them: after the first refusal the rest answer
  // nothing, so this order decides which fault is reported.
  auto name = r.text("name");
  auto checkpoint = r.text("checkpoint");
  auto next_step = r.text("nextStep");
  if (!name || !checkpoint || !next_step) return std::nullopt;
  return ProjectInput{std::move(*name), std::move(*checkpoint), std::move(*next_step)};
}

std::optional<TaskInput> read_task_input(Args& args, std::string_view key) {
  Record r(args, key, "TaskInput", {"text", "projectId", "priority", "today"});
  auto text = r.text("text");
  auto project = r.text_or_null("projectId");
  auto priority = r.boolean("priority");
  auto today = r.boolean("today", false);
  // These test whether the reads succeeded, not the values: a project of null or a priority of
  // false passes.
  if (!text || !project || !priority || !today) return std::nullopt;
  return TaskInput{std::move(*text), std::move(*project), *priority, *today};
}

std::optional<PlanInput> read_plan_input(Args& args, std::string_view key) {
  Record r(args, key, "PlanInput", {"day", "goal", "reflection", "nextStep", "reviewed", "version"});
  auto day = r.text("day");
  auto goal = r.text("goal");
  auto reflection = r.text("reflection");
  auto next_step = r.text("nextStep");
  auto reviewed = r.boolean("reviewed");
  auto version = r.i64("version");
  if (!day || !goal || !reflection || !next_step || !reviewed || !version) return std::nullopt;
  return PlanInput{std::move(*day), std::move(*goal), std::move(*reflection), std::move(*next_step), *reviewed,
                   *version};
}

}  // namespace nilora
