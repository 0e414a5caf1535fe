/*
 * Reads note arguments from JSON, turns `notes` rows into records, and carries out the writes
 * behind the note commands. A write cleans the title and text first, then checks what they refer
 * to, runs its statement, and reads the row back through `load_note`, so the caller receives what
 * is stored and not what it sent. `kNoteQuery` and `note_from_row` share one column order and have
 * to change together. A refusal returns before the insert or update runs, and the hard delete,
 * which needs two statements, wraps them in its own transaction.
 */
#include "notes/note.h"

#include <algorithm>

#include "clock/clock.h"
#include "lib/args.h"
#include "lib/text.h"

namespace nilora {

namespace {

using Json = nlohmann::json;

std::string invalid(const Json& v, std::string_view expected) {
  return "invalid type: " + describe_json_value(v) + ", expected " + std::string(expected);
}

std::string unknown_field(std::string_view key, std::string_view allowed) {
  return "unknown field `" + caller_name(key) + "`, expected " + std::string(allowed);
}

// A boolean or null flag.
std::optional<std::string> read_flag(const Json& v, std::optional<bool>& out) {
  // Null leaves `out` unset, so a null flag means the same as an absent key: the setting stays as
  // it is.
  if (v.is_null()) return std::nullopt;
  if (!v.is_boolean()) return invalid(v, "a boolean");
  out = v.get<bool>();
  return std::nullopt;
}

bool is_line_break(char c) { return c == '\n' || c == '\r'; }

}  // namespace

std::string describe_json_value(const nlohmann::json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    // The cut counts the opening quote of the JSON text, so a plain string of 50 letters shows the
    // quote and its first 39 letters, with no closing quote.
    case Json::value_t::string: return "string " + std::string(truncate_chars(v.dump(), 40));
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + v.dump() + "`";
    case Json::value_t::array: return "sequence";
    default: return "map";
  }
}

// Two-argument MIN in SQLite gives NULL when either side is NULL, so COALESCE then picks whichever
// time is set; with both set, the earlier wins, 08:30 over 09:00. The reminder's conditions belong
// in the ON clause: in a WHERE they would drop every note without an active reminder. A note with
// no `edited_at` reports `updated_at` instead.
const std::string_view kNoteQuery =
    "SELECT n.id, n.title, n.text, n.color, n.pinned, n.project_id, n.reminder_id, "
    "CASE WHEN r.id IS NULL THEN NULL ELSE COALESCE(MIN(r.next_due_local, r.snoozed_until_local), "
    "r.next_due_local, r.snoozed_until_local) END, "
    "n.sticky, n.sticky_on_top, n.sticky_collapsed, n.version, n.created_at, COALESCE(n.edited_at, n.updated_at), "
    "n.deleted_at FROM notes n "
    "LEFT JOIN reminders r ON r.id = n.reminder_id AND r.deleted_at IS NULL AND r.status = 'active'";

nlohmann::ordered_json note_to_json(const NoteRecord& n) {
  nlohmann::ordered_json j;
  j["id"] = n.id;
  j["title"] = n.title;
  j["text"] = n.text;
  j["color"] = n.color;
  j["pinned"] = n.pinned;
  // An empty optional is written as an explicit null, so the key is present in every answer.
  j["projectId"] = n.project_id ? nlohmann::ordered_json(*n.project_id) : nullptr;
  j["reminderId"] = n.reminder_id ? nlohmann::ordered_json(*n.reminder_id) : nullptr;
  j["reminderDue"] = n.reminder_due ? nlohmann::ordered_json(*n.reminder_due) : nullptr;
  j["sticky"] = n.sticky;
  j["stickyOnTop"] = n.sticky_on_top;
  j["stickyCollapsed"] = n.sticky_collapsed;
  j["version"] = n.version;
  j["createdAt"] = n.created_at;
  j["editedAt"] = n.edited_at;
  j["deletedAt"] = n.deleted_at ? nlohmann::ordered_json(*n.deleted_at) : nullptr;
  return j;
}

std::expected<NoteInput, std::string> note_input_from_json(const Json& value) {
  if (!value.is_object()) return std::unexpected(invalid(value, "struct NoteInput"));
  NoteInput in;
  // These tell an absent key from an empty string: `"title": ""` is accepted, a missing title is
  // not.
  bool has_title = false, has_text = false;
  // The JSON object iterates in key order, not in the order sent, so with several bad keys the
  // alphabetically first is reported. A wrong type or unknown key is also reported before a
  // missing field, since those checks come after the loop.
  for (const auto& [key, v] : value.items()) {
    if (key == "title") {
      if (!v.is_string()) return std::unexpected(invalid(v, "a string"));
      in.title = v.get<std::string>();
      has_title = true;
    } else if (key == "text") {
      if (!v.is_string()) return std::unexpected(invalid(v, "a string"));
      in.text = v.get<std::string>();
      has_text = true;
    } else if (key == "projectId") {
      // Null and absent both leave `project_id` empty. `save_note_words` writes that value as it
      // is, so a save without a project takes the note out of its project.
      if (v.is_null()) continue;
      if (!v.is_string()) return std::unexpected(invalid(v, "a string"));
      in.project_id = v.get<std::string>();
    } else {
      return std::unexpected(unknown_field(key, "one of `title`, `text`, `projectId`"));
    }
  }
  if (!has_title) return std::unexpected(std::string("missing field `title`"));
  if (!has_text) return std::unexpected(std::string("missing field `text`"));
  return in;
}

std::expected<NoteFlags, std::string> note_flags_from_json(const Json& value) {
  if (!value.is_object()) return std::unexpected(invalid(value, "struct NoteFlags"));
  NoteFlags f;
  for (const auto& [key, v] : value.items()) {
    std::optional<std::string> bad;
    if (key == "pinned") {
      bad = read_flag(v, f.pinned);
    } else if (key == "onTop") {
      bad = read_flag(v, f.on_top);
    } else if (key == "collapsed") {
      bad = read_flag(v, f.collapsed);
    } else if (key == "color") {
      // Only the type is checked here; whether the name is one of the known colors is for
      // `is_note_color`.
      if (v.is_null()) continue;
      if (!v.is_string()) return std::unexpected(invalid(v, "a string"));
      f.color = v.get<std::string>();
    } else {
      return std::unexpected(unknown_field(key, "one of `pinned`, `color`, `onTop`, `collapsed`"));
    }
    if (bad) return std::unexpected(*bad);
  }
  return f;
}

// An exact, case-sensitive match: "yellow" passes, "Yellow" does not.
bool is_note_color(std::string_view color) {
  return std::find(kNoteColors.begin(), kNoteColors.end(), color) != kNoteColors.end();
}

Result<std::string> clean_note_title(std::string_view title) {
  std::string out = collapse_whitespace(title);
  // Length is measured after collapsing and in characters, so "a", 300 spaces and "b" counts as 3.
  if (utf8_length(out) > kNoteTitleMax) return fail(AppError::invalid(std::string(kTitleTooLong)));
  return out;
}

Result<std::string> clean_note_text(std::string_view text) {
  // Trailing white space goes first, so a blank text is already empty when the loop starts. In
  // front only line breaks go, because spaces there are the first line's indent: "\n  - milk\n"
  // becomes "  - milk".
  std::string_view t = trim_end_whitespace(text);
  size_t lead = 0;
  while (lead < t.size() && is_line_break(t[lead])) ++lead;
  t.remove_prefix(lead);
  if (utf8_length(t) > kNoteTextMax) return fail(AppError::invalid(std::string(kNoteTooLong)));
  return std::string(t);
}

// Reads columns by position, so the statement must come from `kNoteQuery` and stand on a row.
Result<NoteRecord> note_from_row(const sql::Statement& row) {
  NoteRecord n;
  auto text = [&](int col, std::string& out) -> Status {
    auto v = row.get_text(col);
    if (!v) return fail(v.error());
    out = std::move(*v);
    return {};
  };
  auto opt_text = [&](int col, std::optional<std::string>& out) -> Status {
    if (row.is_null(col)) return {};
    std::string v;
    if (auto s = text(col, v); !s) return s;
    out = std::move(v);
    return {};
  };
  auto integer = [&](int col, int64_t& out) -> Status {
    auto v = row.get_int64(col);
    if (!v) return fail(v.error());
    out = *v;
    return {};
  };
  int64_t pinned = 0, sticky = 0, on_top = 0, collapsed = 0;
  Status s;
  // The chain stops at the first column that fails and leaves that column's error in `s`. Columns
  // that may be NULL go through `opt_text`, which tests for NULL before reading.
  if (!(s = text(0, n.id)) || !(s = text(1, n.title)) || !(s = text(2, n.text)) || !(s = text(3, n.color)) ||
      !(s = integer(4, pinned)) || !(s = opt_text(5, n.project_id)) || !(s = opt_text(6, n.reminder_id)) ||
      !(s = opt_text(7, n.reminder_due)) || !(s = integer(8, sticky)) || !(s = integer(9, on_top)) ||
      !(s = integer(10, collapsed)) || !(s = integer(11, n.version)) || !(s = text(12, n.created_at)) ||
      !(s = text(13, n.edited_at)) || !(s = opt_text(14, n.deleted_at)))
    return fail(s.error());
  n.pinned = pinned != 0;
  n.sticky = sticky != 0;
  n.sticky_on_top = on_top != 0;
  n.sticky_collapsed = collapsed != 0;
  return n;
}

Result<NoteRecord> load_note(sql::Connection& db, std::string_view id) {
  auto st = db.prepare(std::string(kNoteQuery) + " WHERE n.id = ?1 AND n.deleted_at IS NULL");
  if (!st) return fail(st.error());
  if (auto b = st->bind(1, id); !b) return fail(b.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  // A step that succeeds without a row means no live note: a note with `deleted_at` set is
  // answered like an id that was never used.
  if (!*row) return fail(AppError::not_found());
  return note_from_row(*st);
}

Status check_project_exists(sql::Connection& db, const std::optional<std::string>& project_id) {
  // No project is a valid choice and needs no query. For a given id only the presence of a row
  // counts, and a deleted project is refused like an unknown one.
  if (!project_id) return {};
  auto found = db.query_int64("SELECT 1 FROM work_projects WHERE id = ?1 AND deleted_at IS NULL", *project_id);
  if (!found) return fail(found.error());
  if (!*found) return fail(AppError::invalid(std::string(kProjectGone)));
  return {};
}

// Three counts, each answered by a partial index alone: every column but the
// id sits behind the text in a row, so a pass over the table itself would
// read every text.
Result<NoteCounts> count_notes(sql::Connection& db) {
  // INDEXED BY makes SQLite refuse the statement instead of falling back to a table scan, so each
  // WHERE must keep the terms that let its partial index apply.
  auto st = db.prepare(
      "SELECT (SELECT COUNT(*) FROM notes INDEXED BY notes_live WHERE deleted_at IS NULL), "
      "(SELECT COUNT(*) FROM notes INDEXED BY notes_live WHERE deleted_at IS NULL AND pinned = 1), "
      "(SELECT COUNT(*) FROM notes INDEXED BY notes_sticky WHERE deleted_at IS NULL AND sticky = 1)");
  if (!st) return fail(st.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  NoteCounts c;
  if (*row) {
    c.all = st->int64(0);
    c.pinned = st->int64(1);
    c.sticky = st->int64(2);
  }
  return c;
}

Status check_sticky_room(sql::Connection& db) {
  auto counts = count_notes(db);
  if (!counts) return fail(counts.error());
  // Asks whether one more fits, so call it before the note becomes sticky: a count of 7 passes and
  // makes 8, a count of 8 is refused.
  if (counts->sticky >= kStickyMax) return fail(AppError::invalid(std::string(kStickyFull)));
  return {};
}

Result<NoteRecord> create_note(sql::Connection& db, int64_t now_ms, const NoteInput& input, std::string_view color,
                               bool sticky) {
  auto title = clean_note_title(input.title);
  if (!title) return fail(title.error());
  auto text = clean_note_text(input.text);
  if (!text) return fail(text.error());
  if (!is_note_color(color)) return fail(AppError::invalid(std::string(kUnknownColor)));
  if (auto s = check_project_exists(db, input.project_id); !s) return fail(s.error());
  // The count and the insert are separate statements; the caller's lock keeps another command from
  // taking the last place between them.
  if (sticky) {
    if (auto s = check_sticky_room(db); !s) return fail(s.error());
  }
  const std::string id = new_id();
  const std::string at = format_utc_iso(now_ms);
  // One timestamp fills all three time columns, so a new note starts with equal edit, creation and
  // update times. Columns not named here take their table defaults, which the final `load_note`
  // picks up.
  auto r = db.execute(
      "INSERT INTO notes (id, title, text, color, project_id, sticky, archived, edited_at, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, ?7, ?7, ?7)",
      id, *title, *text, std::string(color), input.project_id, sticky, at);
  if (!r) return fail(r.error());
  return load_note(db, id);
}

Result<NoteRecord> save_note_words(sql::Connection& db, int64_t now_ms, std::string_view id, const NoteInput& input,
                                   std::optional<int64_t> version) {
  auto title = clean_note_title(input.title);
  if (!title) return fail(title.error());
  auto text = clean_note_text(input.text);
  if (!text) return fail(text.error());
  if (auto s = check_project_exists(db, input.project_id); !s) return fail(s.error());
  // A missing note and a stale version would both change zero rows below. Loading first gives the
  // missing note its own NotFound, so a zero count can be reported as a conflict.
  if (auto n = load_note(db, id); !n) return fail(n.error());
  // Without a version, COALESCE compares the column with itself and the test passes. With one, two
  // saves that both hold version 4 cannot both win: the first moves the row to 5 and the second
  // matches nothing.
  auto changed = db.execute(
      "UPDATE notes SET title = ?2, text = ?3, project_id = ?4, version = version + 1, "
      "edited_at = ?5, updated_at = ?5 WHERE id = ?1 AND version = COALESCE(?6, version) AND deleted_at IS NULL",
      id, *title, *text, input.project_id, format_utc_iso(now_ms), version);
  if (!changed) return fail(changed.error());
  if (*changed == 0) return fail(AppError::invalid(std::string(kVersionConflict)));
  return load_note(db, id);
}

bool same_note_words(const NoteInput& a, const NoteInput& b) {
  auto ta = clean_note_title(a.title), tb = clean_note_title(b.title);
  auto xa = clean_note_text(a.text), xb = clean_note_text(b.text);
  // Words that fail cleaning are never the same, not even two identical texts that are too long.
  // Project ids are compared as given.
  return ta && tb && xa && xb && *ta == *tb && *xa == *xb && a.project_id == b.project_id;
}

Status delete_note_hard(sql::Connection& db, std::string_view id) {
  // IMMEDIATE takes the write lock at the start, so a busy database fails here and not halfway.
  // SQLite does not nest BEGIN, so callers must not already be in a transaction.
  auto tx = sql::Transaction::begin(db, "BEGIN IMMEDIATE");
  if (!tx) return fail(tx.error());
  if (auto r = db.execute("DELETE FROM note_tags WHERE note_id = ?1", id); !r) return fail(r.error());
  auto gone = db.execute("DELETE FROM notes WHERE id = ?1 AND deleted_at IS NULL", id);
  if (!gone) return fail(gone.error());
  if (*gone == 0) return fail(AppError::not_found());  // the transaction rolls back
  return tx->commit();
}

std::string note_reminder_text(const NoteRecord& note) {
  if (!note.title.empty()) return std::string(truncate_chars(note.title, kNoteTitleMax));
  // Leading white space only; the reminder insert collapses the rest.
  auto trim_start = [](std::string_view t) {
    // `core` is a view into `t`, so the distance between their starts is the length of the leading
    // white space. An all-blank line is answered separately.
    const std::string_view core = trim_unicode_whitespace(t);
    return core.empty() ? std::string_view() : t.substr(static_cast<size_t>(core.data() - t.data()));
  };
  std::string_view rest = note.text;
  while (true) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim_start(line);
    // One list mark goes, then at most one checkbox: "  - [ ] buy milk" loses its indent, "- " and
    // "[ ] " and gives "buy milk". A line left empty by this is passed over for the next.
    if (line.size() >= 2 && (line[0] == '-' || line[0] == '*') && line[1] == ' ') line.remove_prefix(2);
    for (std::string_view box : {"[ ] ", "[x] ", "[X] "}) {
      if (line.starts_with(box)) {
        line.remove_prefix(box.size());
        break;
      }
    }
    line = trim_start(line);
    if (!line.empty()) return std::string(truncate_chars(line, kNoteTitleMax));
    // Tested after the last line has been looked at, and before the step below: `npos + 1` wraps
    // to 0, which would read the same line forever.
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return "Note";
}

}  // namespace nilora
