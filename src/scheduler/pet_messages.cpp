/*
 * Turns the pet state and the one-time messages into JSON objects and then into one-line text.
 * pet_message_json puts the type first and lets std::visit pick the Writer overload that adds the
 * message's own fields to the same object; the payload functions then dump the result. An
 * ordered_json object keeps its keys as they were inserted, so the order of the assignments here
 * is the order in the text.
 */
#include "scheduler/pet_messages.h"

namespace nilora {

namespace {

using ojson = nlohmann::ordered_json;

ojson kinds_array(const std::vector<NudgeKind>& kinds) {
  // Starting from an explicit array makes an empty list come out as [] and not as null.
  ojson out = ojson::array();
  for (NudgeKind k : kinds) out.push_back(std::string(nudge_kind_name(k)));
  return out;
}

template <class T>
ojson or_null(const std::optional<T>& v) {
  return v ? ojson(*v) : ojson(nullptr);
}

// Adds fields to an object owned by the caller. std::visit needs an overload for every
// alternative, so a type added to PetMessage does not compile until it has one here.
struct Writer {
  ojson& out;
  void operator()(const RemindersMessage& m) {
    ojson items = ojson::array();
    for (const auto& item : m.items) items.push_back(item);
    out["items"] = std::move(items);
    out["reason"] = std::string(reminder_reason_name(m.reason));
  }
  void operator()(const NudgeMessage& m) { write_kinds(out, m.kinds); }
  void operator()(const NudgePreviewMessage& m) { write_kind(out, m.kind); }
  void operator()(const LessOftenMessage& m) { write_kind(out, m.kind); }
  void operator()(const FocusDoneMessage& m) {
    out["minutes"] = m.minutes;
    write_kinds(out, m.kinds);
    if (m.task) {
      ojson task = ojson::object();
      task["id"] = m.task->id;
      task["version"] = m.task->version;
      out["task"] = std::move(task);
    } else {
      out["task"] = nullptr;
    }
  }
  void operator()(const WelcomeBackMessage& m) { out["breakMinutes"] = or_null(m.break_minutes); }
  void operator()(const MilestoneMessage& m) { out["days"] = m.days; }
  void operator()(const AfterCallMessage& m) { write_kinds(out, m.kinds); }
  void operator()(const DayStartMessage& m) {
    out["count"] = m.count;
    out["open"] = m.open;
    out["firstAt"] = m.first_at ? ojson(format_local_minute(*m.first_at)) : ojson(nullptr);
    out["tasks"] = m.tasks;
  }
  void operator()(const DayEndMessage& m) {
    out["summary"] = m.summary;
    out["tasks"] = m.tasks;
    out["again"] = m.again;
  }
  void operator()(const UpdateMessage& m) { out["version"] = m.version; }
};

// Indent -1 gives a single line and false leaves non-ASCII characters unescaped. The default error
// handler would throw on invalid UTF-8.
std::string compact(const ojson& value) { return value.dump(-1, ' ', false, ojson::error_handler_t::replace); }

}  // namespace

std::string_view reminder_reason_name(ReminderReason reason) {
  switch (reason) {
    case ReminderReason::Due: return "due";
    case ReminderReason::CatchUp: return "catchUp";
    case ReminderReason::AfterBusy: return "afterBusy";
  }
  // Reached only by a value outside the enumerators.
  return "due";
}

std::string_view pet_message_type(const PetMessage& message) {
  // Looked up by variant index, so the names must stand in the order of the PetMessage
  // alternatives: a FocusDoneMessage has index 4 and gives "focusDone". A missing name still
  // compiles and leaves an empty text at the end.
  static constexpr std::array<std::string_view, std::variant_size_v<PetMessage>> kTypes = {
      "reminders", "nudge",   "nudgePreview", "lessOften", "focusDone", "welcomeBack",
      "milestone", "afterCall", "dayStart",   "dayEnd",    "update"};
  return kTypes.at(message.index());
}

void write_kind(ojson& object, NudgeKind kind) { object["kind"] = std::string(nudge_kind_name(kind)); }

void write_kinds(ojson& object, const std::vector<NudgeKind>& kinds) { object["kinds"] = kinds_array(kinds); }

ojson pet_state_json(const PetState& s) {
  ojson out = ojson::object();
  out["meeting"] = s.meeting;
  out["dnd"] = s.dnd;
  if (s.focus) {
    ojson focus = ojson::object();
    focus["endsAtMs"] = s.focus->ends_at_ms;
    focus["minutes"] = s.focus->minutes;
    out["focus"] = std::move(focus);
  } else {
    out["focus"] = nullptr;
  }
  out["held"] = s.held;
  out["resting"] = s.resting;
  out["lowMotion"] = s.low_motion;
  out["away"] = s.away;
  out["nudgesPausedUntilMs"] = or_null(s.nudges_paused_until_ms);
  return out;
}

ojson pet_message_json(const PetMessage& message) {
  ojson out = ojson::object();
  out["type"] = std::string(pet_message_type(message));
  std::visit(Writer{out}, message);
  return out;
}

std::string pet_state_payload(const PetState& state) { return compact(pet_state_json(state)); }

std::string pet_message_payload(const PetMessage& message) { return compact(pet_message_json(message)); }

}  // namespace nilora
