/*
 * Turns the pages' note commands into database work and JSON replies. A handler with arguments
 * reads them all first and refuses before any work if one is bad. Most then run a body through
 * `run` or `locked`, which hold the connection and give one clock reading to the whole command.
 * The events sent and the sticky windows opened or closed here come after the lock is released and
 * the change has succeeded. Saving, drafting and deleting share the draft store, so it has to
 * follow what the database holds.
 */
#include "notes/commands.h"

#include "lib/events.h"
#include "lib/text.h"
#include "notes/drafts.h"
#include "notes/list.h"
#include "notes/note.h"
#include "notes/sticky.h"
#include "reminders/store.h"

namespace nilora {
namespace {

using OJson = nlohmann::ordered_json;

// Locks the connection, reads the clock once and runs the body; after the
// lock is released, and only on success, tells the pages.
template <class Body>
Result<OJson> locked(AppState& app, Body&& body) {
  // The guard lives until this function returns, so the body works under the lock and the caller
  // gets the result with the lock already gone.
  auto held = app.db.file.lock_and_check();
  if (!held) return fail(held.error());
  // Read after the lock is held, so time spent waiting for it does not make the stamp old.
  const ClockReading now = app.now();
  return body(**held, now);
}

template <class Body>
CommandReply run(AppState& app, bool announces, Body&& body) {
  Result<OJson> out = locked(app, std::forward<Body>(body));
  // Commands that only read pass false, so fetching a note or a list never reports a change.
  if (out && announces) emit_changed(app, "notes");
  return to_reply(std::move(out));
}

Result<OJson> answer(Result<NoteRecord> r) {
  if (!r) return fail(r.error());
  return note_to_json(*r);
}

// None can mean a bad value or an absent optional one. Only `args.ok()` tells them apart, so
// callers check it before they dereference the result.
template <class T, class Reader>
std::optional<T> read_record(Args& args, std::string_view key, Reader reader, bool optional = false) {
  auto value = optional ? args.opt_json(key) : args.json(key);
  if (!value) return std::nullopt;
  auto r = reader(*value);
  if (!r) {
    args.fail(key, r.error());
    return std::nullopt;
  }
  return std::move(*r);
}

// The note's reminder is replaced (or only dropped when `due` is none) in one
// transaction; an old one that is still active is deleted with its history.
Result<OJson> relink_reminder(sql::Connection& db, const ClockReading& now, std::string_view id,
                              const std::optional<LocalDateTime>& due) {
  auto note = load_note(db, id);
  if (!note) return fail(note.error());
  const std::string text = note_reminder_text(*note);
  // IMMEDIATE takes SQLite's write lock at once, so a busy database fails here and not between the
  // delete and the new link.
  auto tx = sql::Transaction::begin(db, "BEGIN IMMEDIATE");
  if (!tx) return fail(tx.error());
  // A linked reminder without a due time is left in its table; only the note's link to it is
  // overwritten below.
  if (note->reminder_due && note->reminder_id) {
    if (auto s = delete_reminder(db, *note->reminder_id); !s) return fail(s.error());
  }
  // Stays none when no due time is given, and the update then clears the link.
  std::optional<std::string> link;
  if (due) {
    auto made = insert_reminder(db, now, text, *due, std::nullopt);
    if (!made) return fail(made.error());
    link = made->id;
  }
  // The statement moves `updated_at` but not `edited_at`: a reminder is no change of words, so a
  // note with an edit time keeps its place in the list sorted by edits.
  auto r = db.execute("UPDATE notes SET reminder_id = ?2, updated_at = ?3 WHERE id = ?1", id, link,
                      format_utc_iso(now.utc_ms));
  if (!r) return fail(r.error());
  // Read back before the commit, so that a failed read returns an error with nothing committed.
  auto loaded = load_note(db, id);
  if (!loaded) return fail(loaded.error());
  if (auto c = tx->commit(); !c) return fail(c.error());
  return note_to_json(*loaded);
}

CommandReply remind(AppState& app, const std::string& id, const std::optional<LocalDateTime>& due) {
  Result<OJson> out = locked(app, [&](sql::Connection& db, const ClockReading& now) {
    return relink_reminder(db, now, id, due);
  });
  // One command touches both tables, so both kinds of page are told, and the scheduler is woken
  // because the set of due times may have changed.
  if (out) {
    app.wake_scheduler();
    emit_changed(app, "reminders");
    emit_changed(app, "notes");
  }
  return to_reply(std::move(out));
}

}  // namespace

void register_note_commands(CommandTable& table, NoteDrafts& drafts) {
  table.add("note_create", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto input = read_record<NoteInput>(args, "input", note_input_from_json);
    auto color = args.opt_text("color");
    auto sticky = args.opt_boolean("sticky");
    if (!args.ok()) return refuse(args);
    const bool on_screen = sticky.value_or(false);
    // A given color wins. Without one, a note created with `sticky` true is yellow and any other
    // is plain.
    const std::string shade = color.value_or(on_screen ? "yellow" : "plain");
    Result<OJson> out = locked(app, [&](sql::Connection& db, const ClockReading& now) {
      return answer(create_note(db, now.utc_ms, *input, shade, on_screen));
    });
    if (!out) return to_reply(std::move(out));
    emit_changed(app, "notes");
    if (on_screen) {
      // The window needs the id that the insert gave, so the note is stored and announced first.
      // If the window fails to open, the reply is an error but the note stays.
      if (auto s = show_sticky_window(app, (*out)["id"].get<std::string>()); !s) return to_reply(s);
    }
    return to_reply(std::move(out));
  });

  table.add("note_capture", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto text = args.text("text");
    if (!args.ok()) return refuse(args);
    return run(app, true, [&](sql::Connection& db, const ClockReading& now) -> Result<OJson> {
      auto cleaned = clean_note_text(*text);
      if (!cleaned) return fail(cleaned.error());
      // Checked after cleaning, so text that cleaning reduces to white space is refused too, as is
      // a lone non-breaking space.
      if (trim_unicode_whitespace(*cleaned).empty()) return fail(AppError::invalid("text is empty"));
      return answer(create_note(db, now.utc_ms, NoteInput{.text = std::move(*cleaned)}, "plain", false));
    });
  });

  table.add("note_get", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto id = args.text("id");
    if (!args.ok()) return refuse(args);
    return run(app, false, [&](sql::Connection& db, const ClockReading&) { return answer(load_note(db, *id)); });
  });

  table.add("note_save", [&drafts](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto id = args.text("id");
    auto version = args.i64("version");
    auto input = read_record<NoteInput>(args, "input", note_input_from_json);
    // The number of the draft whose words these are (the page's), if any.
    auto seq = args.opt_i64("seq");
    if (!args.ok()) return refuse(args);
    return run(app, true, [&](sql::Connection& db, const ClockReading& now) -> Result<OJson> {
      auto saved = save_note_words(db, now.utc_ms, *id, *input, *version);
      if (saved) {
        // Built from the saved record and not from the input, so a held draft is compared with
        // what the row now contains. A failed save skips this and leaves the draft as it was.
        const NoteInput now_stored{saved->title, saved->text, saved->project_id};
        drafts.stored(*id, seq, [&](const NoteInput& held) { return same_note_words(held, now_stored); });
      }
      return answer(std::move(saved));
    });
  });

  // Memory only: what the page's editor holds right now, stored on the way
  // out should the program end before the page's own save.
  table.add("note_draft", [&drafts](AppState&, Args& args, const std::string&) -> CommandReply {
    auto id = args.text("id");
    auto seq = args.i64("seq");
    auto input = read_record<NoteInput>(args, "input", note_input_from_json);
    if (!args.ok()) return refuse(args);
    // The number is held with the words so that a later `note_save` can name the draft it stores.
    // No lock is taken on the connection and no event is sent.
    drafts.hold(*id, *seq, std::move(*input));
    return OJson(nullptr);
  });

  table.add("note_set", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto id = args.text("id");
    auto flags = read_record<NoteFlags>(args, "flags", note_flags_from_json);
    if (!args.ok()) return refuse(args);
    // The inner function ends the lock before the window is touched, and returns the record itself
    // because `apply_sticky_flags` needs it.
    Result<NoteRecord> note = [&]() -> Result<NoteRecord> {
      auto held = app.db.file.lock_and_check();
      if (!held) return fail(held.error());
      sql::Connection& db = **held;
      const ClockReading now = app.now();
      if (flags->color && !is_note_color(*flags->color)) return fail(AppError::invalid(std::string(kUnknownColor)));
      // An update that matches no row is not an error in SQL, so a missing note is caught here
      // before anything is written.
      if (auto n = load_note(db, *id); !n) return n;
      // An absent flag arrives as NULL and COALESCE keeps the stored value: with only `pinned`
      // given, the color and both sticky flags stay. `updated_at` moves even when no flag is
      // given.
      auto r = db.execute(
          "UPDATE notes SET pinned = COALESCE(?2, pinned), color = COALESCE(?3, color), "
          "sticky_on_top = COALESCE(?4, sticky_on_top), sticky_collapsed = COALESCE(?5, sticky_collapsed), "
          "updated_at = ?6 WHERE id = ?1 AND deleted_at IS NULL",
          *id, flags->pinned, flags->color, flags->on_top, flags->collapsed, format_utc_iso(now.utc_ms));
      if (!r) return fail(r.error());
      return load_note(db, *id);
    }();
    if (!note) return to_reply(answer(std::move(note)));
    emit_changed(app, "notes");
    if (auto s = apply_sticky_flags(app, *note, *flags); !s) return to_reply(s);
    return to_reply(answer(std::move(note)));
  });

  table.add("note_duplicate", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto id = args.text("id");
    if (!args.ok()) return refuse(args);
    return run(app, true, [&](sql::Connection& db, const ClockReading& now) -> Result<OJson> {
      auto note = load_note(db, *id);
      if (!note) return fail(note.error());
      // The cut at 195 characters leaves room for the five of " copy", so the new title has at
      // most 200: a title of 200 loses its last five, one of 10 grows to 15. An untitled note
      // gives an untitled copy.
      NoteInput copy{note->title.empty() ? std::string() : std::string(truncate_chars(note->title, 195)) + " copy",
                     note->text, note->project_id};
      // The copy takes the color but starts off screen, even when the original is sticky.
      return answer(create_note(db, now.utc_ms, copy, note->color, false));
    });
  });

  table.add("note_delete", [&drafts](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto id = args.text("id");
    if (!args.ok()) return refuse(args);
    Result<OJson> out = locked(app, [&](sql::Connection& db, const ClockReading&) -> Result<OJson> {
      if (auto s = delete_note_hard(db, *id); !s) return fail(s.error());
      return OJson(nullptr);
    });
    // A refused delete leaves the note, and the words typed into it.
    if (!out) return to_reply(std::move(out));
    // The row is gone, so its draft goes too and the way out has nothing left to store for this
    // id.
    drafts.forget(*id);
    emit_changed(app, "notes");
    close_sticky_window(app, *id);
    return to_reply(std::move(out));
  });

  table.add("notes_list", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto query = read_record<NotesQuery>(args, "query", notes_query_from_json);
    if (!args.ok()) return refuse(args);
    return run(app, false, [&](sql::Connection& db, const ClockReading&) -> Result<OJson> {
      // An offset past the end is not an error: the list falls back to its last page and reports
      // the offset it used.
      auto page = list_notes(db, *query);
      if (!page) return fail(page.error());
      return notes_page_to_json(*page);
    });
  });

  table.add("note_sticky", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto id = args.text("id");
    auto on = args.boolean("on");
    if (!args.ok()) return refuse(args);
    auto r = set_note_sticky(app, *id, *on);
    if (!r) return std::unexpected(r.error().message());
    // Success may carry no note, which is answered as null and is distinct from an error.
    if (!*r) return OJson(nullptr);
    return note_to_json(**r);
  });

  table.add("note_sticky_new", [](AppState& app, Args&, const std::string&) -> CommandReply {
    auto r = create_sticky_note(app);
    if (!r) return std::unexpected(r.error().message());
    return note_to_json(*r);
  });

  table.add("note_sticky_place", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto id = args.text("id");
    if (!args.ok()) return refuse(args);
    return to_reply(record_sticky_place(app, *id));
  });

  table.add("note_remind", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto id = args.text("id");
    auto due = args.local_datetime("due");
    if (!args.ok()) return refuse(args);
    return remind(app, *id, *due);
  });

  table.add("note_unremind", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto id = args.text("id");
    if (!args.ok()) return refuse(args);
    // With no due time the link is only dropped. A note that has no reminder succeeds as well and
    // just gets a new `updated_at`.
    return remind(app, *id, std::nullopt);
  });

  table.add("note_link", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto id = args.text("id");
    auto reminder_id = args.opt_text("reminderId");
    if (!args.ok()) return refuse(args);
    return run(app, true, [&](sql::Connection& db, const ClockReading& now) -> Result<OJson> {
      if (auto n = load_note(db, *id); !n) return fail(n.error());
      // A reminder that is gone answers as every missing row does, not as
      // the column's foreign key words it.
      if (reminder_id) {
        if (auto found = load_reminder(db, *reminder_id); !found) return fail(found.error());
      }
      // Only the link changes, and an absent `reminderId` clears it. Unlike `relink_reminder`,
      // this neither deletes the reminder linked before nor creates one, so the scheduler is not
      // woken.
      auto r = db.execute("UPDATE notes SET reminder_id = ?2, updated_at = ?3 WHERE id = ?1", *id, reminder_id,
                          format_utc_iso(now.utc_ms));
      if (!r) return fail(r.error());
      return answer(load_note(db, *id));
    });
  });
}

}  // namespace nilora
