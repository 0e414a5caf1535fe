#pragma once
// A note as data: the rules of the `notes` table that every note command
// keeps, the record the pages receive, the cleaning of titles and texts, the
// counts with the limit of eight sticky notes, and the one routine that
// inserts a note. Nothing here locks or sends an event: every caller holds
// the connection lock first.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/error.h"
#include "storage/sqlite.h"

namespace nilora {

inline constexpr size_t kNoteTitleMax = 200;
inline constexpr size_t kNoteTextMax = 20'000;
inline constexpr int64_t kStickyMax = 8;

// In the order the pages offer them.
inline constexpr std::array<std::string_view, 6> kNoteColors = {"plain", "yellow", "mint", "sky", "pink", "violet"};

inline constexpr std::string_view kUnknownColor = "Unknown note color";
inline constexpr std::string_view kTitleTooLong = "The title is too long";
inline constexpr std::string_view kNoteTooLong = "The note is too long";
inline constexpr std::string_view kProjectGone = "That project no longer exists";
inline constexpr std::string_view kStickyFull = "Up to 8 sticky notes fit on the screen. Take one off first";
inline constexpr std::string_view kVersionConflict = "This note changed. Refresh and try again";

struct NoteRecord {
  std::string id;
  std::string title;
  std::string text;
  std::string color;
  bool pinned = false;
  std::optional<std::string> project_id;
  std::optional<std::string> reminder_id;
  std::optional<std::string> reminder_due;  // local "YYYY-MM-DDTHH:MM"
  bool sticky = false;
  bool sticky_on_top = true;
  bool sticky_collapsed = false;
  int64_t version = 1;
  std::string created_at;
  std::string edited_at;
  std::optional<std::string> deleted_at;
};

// The words of a note.
struct NoteInput {
  std::string title{};
  std::string text{};
  std::optional<std::string> project_id{};
};

// Its look and sticky settings; an absent flag leaves the setting alone.
struct NoteFlags {
  std::optional<bool> pinned;
  std::optional<std::string> color;
  std::optional<bool> on_top;
  std::optional<bool> collapsed;
};

struct NoteCounts {
  int64_t all = 0;
  int64_t pinned = 0;
  int64_t sticky = 0;
};

// Keys in the order the pages read them.
nlohmann::ordered_json note_to_json(const NoteRecord& note);

// How the argument readers name a value they refuse: "null", "boolean `true`",
// "string " and its JSON text cut to 40 characters, "integer `3`", "sequence", "map".
std::string describe_json_value(const nlohmann::json& value);

// The argument readers: unknown keys and values of the wrong type are refused
// with the reader's text before any program code runs.
std::expected<NoteInput, std::string> note_input_from_json(const nlohmann::json& value);
std::expected<NoteFlags, std::string> note_flags_from_json(const nlohmann::json& value);

bool is_note_color(std::string_view color);

// Titles: every run of white space becomes one space, ends trimmed, at most
// 200 characters. Texts: trailing white space and leading line breaks go,
// at most 20,000 characters.
Result<std::string> clean_note_title(std::string_view title);
Result<std::string> clean_note_text(std::string_view text);

// The 15 columns every note read selects, from `notes n` with the active
// reminder joined; a WHERE clause follows.
extern const std::string_view kNoteQuery;
Result<NoteRecord> note_from_row(const sql::Statement& row);

// The live note with this id, or NotFound.
Result<NoteRecord> load_note(sql::Connection& db, std::string_view id);
Status check_project_exists(sql::Connection& db, const std::optional<std::string>& project_id);
Result<NoteCounts> count_notes(sql::Connection& db);
Status check_sticky_room(sql::Connection& db);

// Validates everything, then inserts one row; answers the stored note.
Result<NoteRecord> create_note(sql::Connection& db, int64_t now_ms, const NoteInput& input, std::string_view color,
                               bool sticky);

// Cleans and checks the words, then stores them in the live note: a new
// version and edit time. With `version`, only over that version (else the
// conflict sentence); without, over whatever is stored.
Result<NoteRecord> save_note_words(sql::Connection& db, int64_t now_ms, std::string_view id, const NoteInput& input,
                                   std::optional<int64_t> version);

// Whether two sets of words read the same once cleaned as a save cleans them.
bool same_note_words(const NoteInput& a, const NoteInput& b);

// Deletes the note and its tag links in one transaction; NotFound (and
// nothing deleted) when no live note has this id. A linked reminder stays.
Status delete_note_hard(sql::Connection& db, std::string_view id);

// The text of a reminder made from a note: the title, else the first line
// with words once list and checkbox marks are gone, else "Note"; at most 200
// characters.
std::string note_reminder_text(const NoteRecord& note);

}  // namespace nilora
