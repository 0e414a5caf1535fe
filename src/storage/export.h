#pragma once
// The data export: every live row of the user's tables in one pretty-printed
// JSON file "Quillmate export YYYY-MM-DD.json" in the documents folder, keys
// sorted in every object.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/error.h"
#include "storage/app_state.h"
#include "storage/sqlite.h"

namespace nilora {

inline constexpr std::string_view kExportFormat = "quillmate-export-1";

// The user's tables in query order; delete-all empties them in this order,
// since each comes before every table it references.
inline constexpr std::array<std::string_view, 18> kUserTables{
    "daily_plans",   "note_tags",     "tags",           "notes",          "reminder_events", "reminders",
    "focus_sessions", "work_tasks",   "work_projects",  "wellbeing_events", "wellbeing_settings", "work_schedule",
    "leave_days",    "preferences",   "pet_progress",   "unlocked_items", "content_packs",   "counters"};

// Text as it may be shown: invalid UTF-8 sequences become U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The export document of the live rows; the caller holds the connection lock.
Result<nlohmann::json> export_document(sql::Connection& conn, const std::string& exported_at);

// Two-space indentation, keys in byte order, no final newline.
std::string serialize_export(const nlohmann::json& document);

// Writes the export of today into the documents folder and answers its path.
// The bytes go to a temporary file that is renamed over the day's file, so a
// failed write never spoils an earlier export of the same day.
Result<std::filesystem::path> data_export(AppState& app);

}  // namespace nilora
