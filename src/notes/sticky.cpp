/*
 * Keeps the sticky state in `notes` and the desktop windows that show it in step. A window is
 * found by a label built from the note id, so no table of open windows is kept here. Turning a
 * note sticky or off changes the row under the database lock, releases it, and only then announces
 * the change and opens or closes the window. In the other direction, a window's geometry is read
 * first and then stored in the row, positions as reported and sizes divided by the scale, from
 * which later openings take their place and size.
 */
#include "notes/sticky.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "lib/events.h"
#include "lib/text.h"
#include "storage/settings/native.h"

namespace nilora {

namespace {

// A saved place counts as visible when the point this far right of and below the window's corner
// lies on a monitor.
constexpr int32_t kProbeX = 40;
constexpr int32_t kProbeY = 16;
constexpr int32_t kCascadeStart = 24;
constexpr int32_t kCascadeStep = 28;
constexpr size_t kCascadeLength = 6;
constexpr int32_t kPlaceRange = 100'000;

// Rounds to the nearest pixel: 28 at scale 1.25 gives 35.
int32_t scaled(double logical, double scale) { return static_cast<int32_t>(std::lround(logical * scale)); }

// The right and bottom edges are outside: a monitor at 0 with width 1920 holds 1919 but not 1920,
// so side-by-side monitors never both claim a point. The 64-bit sums cannot overflow near the
// 32-bit limits.
bool contains(const Monitor& m, int64_t x, int64_t y) {
  return x >= m.x && x < int64_t{m.x} + m.width && y >= m.y && y < int64_t{m.y} + m.height;
}

Result<std::optional<int32_t>> int32_column(const sql::Statement& st, int col) {
  if (st.is_null(col)) return std::optional<int32_t>{};
  auto v = st.get_int64(col);
  if (!v) return fail(v.error());
  // Checked before the narrowing cast, so an oversized stored value becomes an error and not a
  // wrapped coordinate.
  if (*v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max())
    return fail(AppError::db("sticky window value out of range"));
  return std::optional<int32_t>{static_cast<int32_t>(*v)};
}

// `place_from_row` reads these by position. The trailing space lets a WHERE clause be appended
// directly.
constexpr std::string_view kPlaceColumns =
    "SELECT id, sticky_on_top, sticky_collapsed, sticky_x, sticky_y, sticky_w, sticky_h FROM notes ";

Result<StickyPlace> place_from_row(const sql::Statement& st) {
  StickyPlace p;
  auto id = st.get_text(0);
  if (!id) return fail(id.error());
  p.id = std::move(*id);
  p.on_top = st.int64(1) != 0;
  p.collapsed = st.int64(2) != 0;
  // Columns 3 to 6 land in x, y, w and h in that order; a NULL leaves its field empty, meaning
  // never recorded.
  std::optional<int32_t>* out[] = {&p.x, &p.y, &p.w, &p.h};
  for (int i = 0; i < 4; ++i) {
    auto v = int32_column(st, 3 + i);
    if (!v) return fail(v.error());
    *out[i] = *v;
  }
  return p;
}

}  // namespace

std::optional<std::string> sticky_label(std::string_view id) {
  // Only 32 hex digits, in either case, make a label. `open_sticky_window` relies on this before
  // it puts the id into the page address.
  if (id.size() != 32) return std::nullopt;
  for (char c : id)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  return std::string(kStickyPrefix) + std::string(id);
}

std::pair<int32_t, int32_t> sticky_initial_size(const StickyPlace& place) {
  const int32_t width = place.w.value_or(kStickyWidth);
  // A folded window ignores the stored height, which stays in the row for when it is unfolded.
  const int32_t height = place.collapsed ? kStickyFoldedHeight : place.h.value_or(kStickyHeight);
  return {width, height};
}

std::optional<Point> sticky_position(const StickyPlace& place, const std::vector<Monitor>& monitors,
                                     const std::optional<Monitor>& home, size_t open_count) {
  // The saved place is used only if its probe point is still on a monitor. With a single 1920-wide
  // monitor at 0, a saved x of 1900 probes 1940, so the window goes to the cascade instead of
  // opening nearly out of sight.
  if (place.x && place.y) {
    for (const auto& m : monitors)
      if (contains(m, int64_t{*place.x} + kProbeX, int64_t{*place.y} + kProbeY)) return Point{*place.x, *place.y};
  }
  if (!home) return std::nullopt;
  const double s = home->scale;
  // `open_count` includes the window being placed: 1 gives step 0, 6 gives step 5, and 7 starts
  // again at 0.
  const size_t i = open_count == 0 ? 0 : (open_count - 1) % kCascadeLength;
  const int32_t width = scaled(sticky_initial_size(place).first, s);
  // At scale 1.5 the start is 36 and the step 42, so the third window sits 36 + 2 * 42 = 120
  // pixels in from the right edge and down from the top.
  const int32_t offset = scaled(kCascadeStart, s) + static_cast<int32_t>(i) * scaled(kCascadeStep, s);
  // On a monitor narrower than the window and its offset, the left edge of the monitor wins.
  const int64_t x = std::max<int64_t>(int64_t{home->x} + home->width - width - offset, home->x);
  return Point{static_cast<int32_t>(x), home->y + offset};
}

Result<StickyPlace> load_sticky_place(sql::Connection& db, std::string_view id) {
  auto st = db.prepare(std::string(kPlaceColumns) + "WHERE id = ?1 AND deleted_at IS NULL");
  if (!st) return fail(st.error());
  if (auto b = st->bind(1, id); !b) return fail(b.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  if (!*row) return fail(AppError::not_found());
  return place_from_row(*st);
}

Status open_sticky_window(AppState& app, const StickyPlace& place, bool focus) {
  auto label = sticky_label(place.id);
  if (!label) return fail(AppError::invalid("Unknown note"));
  DesktopWindows& desk = app.platform.shell.desktop_windows();
  // A window that already exists is raised, so a note never gets a second one, and its current
  // place and size are left alone.
  if (desk.exists(*label)) return desk.raise(*label, focus);

  PageWindowSpec spec;
  spec.label = *label;
  spec.page = "sticky.html#" + place.id;
  spec.title = pick_language_text(app, "Nilo sticky note", "Nilo ka sticky note");
  std::tie(spec.width, spec.height) = sticky_initial_size(place);
  spec.min_width = kStickyMinWidth;
  spec.min_height = kStickyMinHeight;
  spec.on_top = place.on_top;
  spec.focus = focus;

  std::vector<Monitor> monitors;
  // Monitors are listed only when there is a saved place to test; without one, the empty list
  // sends `sticky_position` straight to the cascade.
  if (place.x && place.y) {
    auto listed = desk.monitors();
    if (!listed) return fail(listed.error());
    monitors = std::move(*listed);
  }
  std::optional<Monitor> home = desk.monitor_of("pet");
  if (!home) home = desk.primary_monitor();
  // The new window does not exist yet, so one is added to count it.
  const size_t open = desk.labels_with_prefix(kStickyPrefix).size() + 1;
  spec.position = sticky_position(place, monitors, home, open);
  return desk.create(spec);
}

namespace {

// Locks, loads the place, unlocks.
Result<StickyPlace> locked_sticky_place(AppState& app, std::string_view id) {
  auto held = app.db.file.lock_and_check();
  if (!held) return fail(held.error());
  return load_sticky_place(**held, id);
}

}  // namespace

Status show_sticky_window(AppState& app, std::string_view id) {
  auto place = locked_sticky_place(app, id);
  if (!place) return fail(place.error());
  return open_sticky_window(app, *place, true);
}

void close_sticky_window(AppState& app, std::string_view id) {
  auto label = sticky_label(id);
  if (!label) return;
  DesktopWindows& desk = app.platform.shell.desktop_windows();
  if (!desk.exists(*label)) return;
  (void)desk.destroy(*label);
}

Result<NoteRecord> update_note_sticky(sql::Connection& db, int64_t now_ms, std::string_view id, bool on) {
  auto note = load_note(db, id);
  if (!note) return note;
  // A note that is already sticky is part of the count, so with eight on screen, checking it again
  // would refuse a change that needs no room.
  if (on && !note->sticky) {
    if (auto s = check_sticky_room(db); !s) return fail(s.error());
  }
  // Neither `version` nor `edited_at` moves, so a page holding the note's version can still save
  // its words. Taking a note off also unfolds it, so it comes back open the next time.
  auto r = db.execute(
      "UPDATE notes SET sticky = ?2, sticky_collapsed = CASE WHEN ?2 = 1 THEN sticky_collapsed ELSE 0 END, "
      "updated_at = ?3 WHERE id = ?1 AND deleted_at IS NULL",
      id, on, format_utc_iso(now_ms));
  if (!r) return fail(r.error());
  return load_note(db, id);
}

Result<std::optional<NoteRecord>> take_sticky_off(sql::Connection& db, int64_t now_ms, std::string_view id) {
  auto note = load_note(db, id);
  if (!note) return fail(note.error());
  // A note with words in its title or text stays as an ordinary note. A blank one is deleted for
  // good, and the empty optional tells the caller so.
  if (!note->title.empty() || !trim_unicode_whitespace(note->text).empty()) {
    auto off = update_note_sticky(db, now_ms, id, false);
    if (!off) return fail(off.error());
    return std::optional<NoteRecord>(std::move(*off));
  }
  if (auto s = delete_note_hard(db, id); !s) return fail(s.error());
  return std::optional<NoteRecord>{};
}

Result<std::optional<NoteRecord>> set_note_sticky(AppState& app, std::string_view id, bool on) {
  if (on) {
    // The lambda's scope ends the lock before the event and the window work; `show_sticky_window`
    // takes the same lock itself.
    Result<NoteRecord> note = [&]() -> Result<NoteRecord> {
      auto held = app.db.file.lock_and_check();
      if (!held) return fail(held.error());
      return update_note_sticky(**held, app.now().utc_ms, id, true);
    }();
    if (!note) return fail(note.error());
    // The row is already changed, so the event goes out whether or not the window then opens; if
    // opening fails, the caller gets the error and the note stays sticky.
    emit_changed(app, "notes");
    if (auto s = show_sticky_window(app, id); !s) return fail(s.error());
    return std::optional<NoteRecord>(std::move(*note));
  }
  Result<std::optional<NoteRecord>> off = [&]() -> Result<std::optional<NoteRecord>> {
    auto held = app.db.file.lock_and_check();
    if (!held) return fail(held.error());
    return take_sticky_off(**held, app.now().utc_ms, id);
  }();
  // On failure the window stays open, matching a row that has not changed.
  if (!off) return off;
  emit_changed(app, "notes");
  close_sticky_window(app, id);
  return off;
}

Result<NoteRecord> create_sticky_note(AppState& app) {
  // The note and its place are read under one hold of the lock, so no other command can change or
  // delete the note between the insert and the second read.
  Result<std::pair<NoteRecord, StickyPlace>> made = [&]() -> Result<std::pair<NoteRecord, StickyPlace>> {
    auto held = app.db.file.lock_and_check();
    if (!held) return fail(held.error());
    auto note = create_note(**held, app.now().utc_ms, NoteInput{}, "yellow", true);
    if (!note) return fail(note.error());
    auto place = load_sticky_place(**held, note->id);
    if (!place) return fail(place.error());
    return std::pair{std::move(*note), std::move(*place)};
  }();
  if (!made) return fail(made.error());
  emit_changed(app, "notes");
  if (auto s = open_sticky_window(app, made->second, true); !s) return fail(s.error());
  return std::move(made->first);
}

Status record_sticky_place(AppState& app, std::string_view id) {
  auto label = sticky_label(id);
  if (!label) return {};
  DesktopWindows& desk = app.platform.shell.desktop_windows();
  if (!desk.exists(*label)) return {};
  auto g = desk.geometry(*label);
  if (!g) return fail(g.error());
  // A minimized or hidden window is left out, so the last place seen on screen stays stored.
  if (g->minimized || !g->visible) return {};
  // A scale of zero or less would spoil the division; 1.0 keeps the pixel sizes as they are. At
  // scale 1.5, an inner width of 450 is stored as 300.
  const double s = g->scale > 0 ? g->scale : 1.0;
  const int64_t w = std::llround(g->inner_width / s);
  const int64_t h = std::llround(g->inner_height / s);

  auto held = app.db.file.lock_and_check();
  if (!held) return fail(held.error());
  const auto in = [](int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; };
  // Limits include both ends, and one value outside them refuses the whole write, so the row never
  // mixes old and new geometry.
  if ((g->position && (!in(g->position->x, -kPlaceRange, kPlaceRange) ||
                       !in(g->position->y, -kPlaceRange, kPlaceRange))) ||
      !in(w, 120, 4000) || !in(h, 30, 4000))
    return fail(AppError::invalid("sticky place out of range"));
  // Both statements keep the old `sticky_h` while the note is folded. Otherwise the folded height
  // would replace the one `apply_sticky_flags` needs for unfolding.
  const std::string at = format_utc_iso(app.now().utc_ms);
  // Without a readable position (Wayland) only the size is kept.
  Result<int64_t> r = g->position
                          ? (**held).execute(
                                "UPDATE notes SET sticky_x = ?2, sticky_y = ?3, sticky_w = ?4, "
                                "sticky_h = CASE WHEN sticky_collapsed = 1 THEN sticky_h ELSE ?5 END, updated_at = ?6 "
                                "WHERE id = ?1 AND deleted_at IS NULL",
                                id, int64_t{g->position->x}, int64_t{g->position->y}, w, h, at)
                          : (**held).execute(
                                "UPDATE notes SET sticky_w = ?2, "
                                "sticky_h = CASE WHEN sticky_collapsed = 1 THEN sticky_h ELSE ?3 END, updated_at = ?4 "
                                "WHERE id = ?1 AND deleted_at IS NULL",
                                id, w, h, at);
  if (!r) return fail(r.error());
  return {};
}

Status apply_sticky_flags(AppState& app, const NoteRecord& note, const NoteFlags& flags) {
  if (!note.sticky) return {};
  auto label = sticky_label(note.id);
  if (!label) return {};
  DesktopWindows& desk = app.platform.shell.desktop_windows();
  if (!desk.exists(*label)) return {};
  if (flags.on_top) {
    if (auto s = desk.set_on_top(*label, *flags.on_top); !s) return s;
  }
  if (flags.collapsed) {
    // `NoteRecord` carries no window size, so the stored height is read here. The width comes from
    // the live window, so folding does not undo a resize that has not been recorded yet.
    auto place = locked_sticky_place(app, note.id);
    if (!place) return fail(place.error());
    auto g = desk.geometry(*label);
    if (!g) return fail(g.error());
    const double s = g->scale > 0 ? g->scale : 1.0;
    const auto width = static_cast<int32_t>(std::lround(g->inner_width / s));
    const int32_t height = *flags.collapsed ? kStickyFoldedHeight : place->h.value_or(kStickyHeight);
    if (auto r = desk.resize(*label, width, height); !r) return r;
  }
  return {};
}

void sticky_close_requested(AppState& app, std::string_view id) {
  // The page may hold words typed in the last moments (it saves 700 ms after
  // the last key): without them a just-written note would look blank and be
  // deleted.
  if (auto label = sticky_label(id)) (void)app.platform.shell.desktop_windows().request_save(*label, kSaveBeforeCloseLimit);
  // The lock lasts only for this statement and is free again before the window closes. A failure
  // is ignored: the window closes either way.
  if (auto held = app.db.file.lock_and_check()) (void)take_sticky_off(**held, app.now().utc_ms, id);
  close_sticky_window(app, id);
  emit_changed(app, "notes");
}

void restore_sticky_windows(AppState& app) {
  std::vector<StickyPlace> places;
  {
    // The block copies the places and ends the lock before any window opens. A read error inside
    // it returns with no window restored.
    auto held = app.db.file.lock_and_check();
    if (!held) return;
    // A fixed order gives notes without a usable saved place the same cascade steps at each
    // restore.
    auto st = (**held).prepare(std::string(kPlaceColumns) +
                               "WHERE sticky = 1 AND deleted_at IS NULL ORDER BY created_at, id LIMIT 8");
    if (!st) return;
    while (true) {
      auto row = st->step();
      if (!row) return;
      if (!*row) break;
      auto p = place_from_row(*st);
      if (!p) return;
      places.push_back(std::move(*p));
    }
  }
  // Windows open without taking focus, and one that fails is logged without stopping the rest.
  for (const auto& p : places) {
    if (auto s = open_sticky_window(app, p, false); !s)
      std::fprintf(stderr, "sticky note not restored: %s\n", s.error().message().c_str());
  }
}

}  // namespace nilora
