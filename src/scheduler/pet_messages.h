#pragma once
// What the robot should show (PetState) and what it should say once
// (PetMessage), with their JSON texts. The pet page reads both field by field,
// so every key is always written, in a fixed order, absent values as null.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "clock/clock.h"
#include "storage/settings/nudge_kind.h"

namespace nilora {

struct FocusShown {
  int64_t ends_at_ms = 0;
  uint32_t minutes = 0;
  bool operator==(const FocusShown&) const = default;
};

struct PetState {
  bool meeting = false;
  bool dnd = false;
  std::optional<FocusShown> focus;
  uint32_t held = 0;
  bool resting = false;
  bool low_motion = false;
  bool away = false;
  std::optional<int64_t> nudges_paused_until_ms;
  bool operator==(const PetState&) const = default;
};

inline bool pet_state_changed(const PetState& fresh, const PetState& stored) { return !(fresh == stored); }

enum class ReminderReason : uint8_t { Due = 0, CatchUp = 1, AfterBusy = 2 };
std::string_view reminder_reason_name(ReminderReason reason);

// Each item is one reminder as the reminder writer produced it.
struct RemindersMessage {
  std::vector<nlohmann::ordered_json> items;
  ReminderReason reason = ReminderReason::Due;
};
struct NudgeMessage {
  std::vector<NudgeKind> kinds;
};
struct NudgePreviewMessage {
  NudgeKind kind = NudgeKind::Move;
};
struct LessOftenMessage {
  NudgeKind kind = NudgeKind::Move;
};
struct FocusTaskRef {
  std::string id;
  int64_t version = 0;
};
struct FocusDoneMessage {
  uint32_t minutes = 0;
  std::vector<NudgeKind> kinds;
  std::optional<FocusTaskRef> task;
};
struct WelcomeBackMessage {
  std::optional<uint32_t> break_minutes;
};
struct MilestoneMessage {
  uint32_t days = 0;
};
struct AfterCallMessage {
  std::vector<NudgeKind> kinds;
};
struct DayStartMessage {
  uint32_t count = 0;
  uint32_t open = 0;
  std::optional<LocalDateTime> first_at;
  uint32_t tasks = 0;
};
// `summary` is the day summary as its own writer produced it.
struct DayEndMessage {
  nlohmann::ordered_json summary = nlohmann::ordered_json::object();
  uint32_t tasks = 0;
  bool again = false;
};
struct UpdateMessage {
  std::string version;
};

// The alternatives keep the order of the message type numbers.
using PetMessage = std::variant<RemindersMessage, NudgeMessage, NudgePreviewMessage, LessOftenMessage, FocusDoneMessage,
                                WelcomeBackMessage, MilestoneMessage, AfterCallMessage, DayStartMessage, DayEndMessage,
                                UpdateMessage>;

// The message's `type` text ("reminders", "nudge", ...).
std::string_view pet_message_type(const PetMessage& message);

// Writers used by every answer that carries kinds.
void write_kind(nlohmann::ordered_json& object, NudgeKind kind);
void write_kinds(nlohmann::ordered_json& object, const std::vector<NudgeKind>& kinds);

nlohmann::ordered_json pet_state_json(const PetState& state);
nlohmann::ordered_json pet_message_json(const PetMessage& message);

// Compact event payloads; text that is not valid UTF-8 comes out with U+FFFD.
std::string pet_state_payload(const PetState& state);
std::string pet_message_payload(const PetMessage& message);

}  // namespace nilora
