#pragma once
// Sticky-note windows: a note on the screen has a window of its own, labelled
// "sticky-" and the note id, showing "sticky.html#<id>". The note rows keep
// each window's place (position in physical pixels, size in logical pixels),
// on-top and fold; the windows themselves go through the platform's
// DesktopWindows. The connection lock is always released before a window is
// touched or "notes" is sent.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/error.h"
#include "storage/app_state.h"
#include "notes/note.h"
#include "platform/desktop_windows.h"

namespace nilora {

inline constexpr std::string_view kStickyPrefix = "sticky-";
inline constexpr int32_t kStickyWidth = 260;
inline constexpr int32_t kStickyHeight = 240;
inline constexpr int32_t kStickyFoldedHeight = 40;
inline constexpr int32_t kStickyMinWidth = 180;
inline constexpr int32_t kStickyMinHeight = 40;
inline constexpr std::chrono::milliseconds kRestoreDelay{1200};
// How long a closing sticky note waits for its page to store unsaved words.
inline constexpr std::chrono::milliseconds kSaveBeforeCloseLimit{1500};

// The stored window state of one live note.
struct StickyPlace {
  std::string id;
  bool on_top = true;
  bool collapsed = false;
  std::optional<int32_t> x, y;  // physical
  std::optional<int32_t> w, h;  // logical
};

// "sticky-<id>" for an id of exactly 32 hexadecimal digits; none otherwise.
std::optional<std::string> sticky_label(std::string_view id);

// The inner size a new window gets, logical pixels.
std::pair<int32_t, int32_t> sticky_initial_size(const StickyPlace& place);

// Where a new window goes. The stored place when its probe point (40 right,
// 16 down) lies on a work area; else the cascade on `home` (the pet's
// monitor, else the primary one): 24 px in from the top-right corner, 28 px
// further down and left for each open window, six places deep. None when
// there is no monitor to place it on. `open_count` counts the new window.
std::optional<Point> sticky_position(const StickyPlace& place, const std::vector<Monitor>& monitors,
                                     const std::optional<Monitor>& home, size_t open_count);

Result<StickyPlace> load_sticky_place(sql::Connection& db, std::string_view id);

// Shows the note's open window, or creates, places and shows a new one.
Status open_sticky_window(AppState& app, const StickyPlace& place, bool focus);
// Locks, loads the place, unlocks, opens with focus.
Status show_sticky_window(AppState& app, std::string_view id);
// Destroys the note's window if one is open; failures are dropped.
void close_sticky_window(AppState& app, std::string_view id);

// Under the held lock: sets or clears `sticky` (the limit applies when a note
// goes on the screen); answers the reloaded note.
Result<NoteRecord> update_note_sticky(sql::Connection& db, int64_t now_ms, std::string_view id, bool on);
// Under the held lock: takes the note off the screen, or deletes it for good
// when it has no title and a blank text (then answers none).
Result<std::optional<NoteRecord>> take_sticky_off(sql::Connection& db, int64_t now_ms, std::string_view id);

// The commands' bodies.
Result<std::optional<NoteRecord>> set_note_sticky(AppState& app, std::string_view id, bool on);
Result<NoteRecord> create_sticky_note(AppState& app);
Status record_sticky_place(AppState& app, std::string_view id);
// note_set's window step for a sticky note whose flags changed.
Status apply_sticky_flags(AppState& app, const NoteRecord& note, const NoteFlags& flags);

// The close request of a sticky window, stopped by the window-event handler:
// asks the page to store unsaved words (waiting at most 1.5 s), takes the note
// off the screen (an empty one is deleted), destroys the window, sends "notes".
void sticky_close_requested(AppState& app, std::string_view id);

// Start-up: reopens the eight oldest sticky notes, unfocused. A note that
// cannot be reopened prints "sticky note not restored: " and the reason.
void restore_sticky_windows(AppState& app);

}  // namespace nilora
