/*
 * Holds the tray menu's texts and carries out its clicks. on_menu_event compares the clicked id
 * with one branch after another; a branch acts at once, hands slower work to the spawner, or calls
 * back into the shell through ShellActions. Spawned tasks keep a reference to the app, so it must
 * outlive them.
 */
#include "desktop/tray.h"

#include "desktop/workspace.h"
#include "notes/sticky.h"
#include "pet/visibility.h"
#include "storage/settings/native.h"

namespace nilora {

namespace {

constexpr std::string_view kPet = "pet";

// The ids are the contract with on_menu_event: an entry whose id has no branch there does nothing
// when clicked. The empty entries are the separators, and the array size counts them too.
constexpr std::array<TrayEntry, 16> kMenu{{
    {"toggle", "Show / hide robot", "Robot dikhao / chhupao"},
    {"today", "Today", "Aaj"},
    {"tasks", "All tasks", "Saare tasks"},
    {"projects", "Projects", "Projects"},
    {"notes", "Notes", "Notes"},
    {"review", "End my day", "Aaj ka din khatam karo"},
    {"quick_add", "Quick add\u2026", "Jaldi jodo\u2026"},
    {"new_sticky", "New sticky note", "Naya sticky note"},
    {"focus", "Start a 25-minute focus", "25-minute focus shuru karo"},
    {},
    {"pause", "Pause for 1 hour", "1 ghante ke liye pause karo"},
    {"dnd", "Quiet mode", "Shaant mode", true},
    {"reset_position", "Reset position", "Jagah reset karo"},
    {"settings", "Settings", "Settings"},
    {},
    {"quit", "Quit", "Band karo"},
}};

bool hinglish(std::string_view language) { return language == "hinglish"; }

// The page is an owned string moved into the task, because the task may run after the caller's
// text is gone.
void open_page_later(AppState& app, const ShellActions& actions, std::string page) {
  actions.spawn([&app, page = std::move(page)] { (void)open_workspace_window(app, page); });
}

}  // namespace

const std::array<TrayEntry, 16>& tray_menu() { return kMenu; }

std::string_view tray_text(const TrayEntry& entry, std::string_view language) {
  return hinglish(language) ? entry.hinglish : entry.english;
}

std::string_view sticky_title(std::string_view language) {
  return hinglish(language) ? "Nilo ka sticky note" : "Nilo sticky note";
}

void show_quick_add(AppState& app) {
  DesktopWindows& desk = app.platform.shell.desktop_windows();
  if (!desk.exists(kPet)) return;
  (void)app.platform.window_visibility.show(kPet);
  (void)desk.raise(kPet, true);
  // Sent last, once the window has been asked to show and take the focus.
  app.platform.events.emit("pet://quick-add", "*", nullptr);
}

void new_sticky_note(AppState& app) {
  if (!create_sticky_note(app)) (void)open_workspace_window(app, "notes");
}

void on_menu_event(AppState& app, std::string_view id, const ShellActions& actions) {
  if (id == "quit") {
    actions.quit();
    return;
  }
  if (id == "dnd") {
    bool on = false;
    // The lock is held only to read the flag. It is free again before set_quiet_mode gets the same
    // hooks.
    const Status read = actions.quiet.lock([&](QuietParts p) -> Status {
      on = p.quiet.dnd;
      return {};
    });
    // A lock a crashed holder left behind turns quiet mode off.
    (void)set_quiet_mode(app, actions.quiet, read ? !on : false);
    return;
  }
  if (id == "focus") {
    // The 25 is the number of minutes promised in the menu text; change both together.
    app.platform.events.emit("pet://focus-request", kPet, 25);
    return;
  }
  if (id == "pause") {
    pause_nudges(app, actions.quiet.lock, 60);
    return;
  }
  // These ids double as workspace page names, so the id is passed on unchanged. "settings" is not
  // a page name and is mapped to "breaks" below.
  if (id == "today" || id == "tasks" || id == "projects" || id == "notes" || id == "review") {
    open_page_later(app, actions, std::string(id));
    return;
  }
  if (id == "settings") {
    open_page_later(app, actions, "breaks");
    return;
  }
  if (id == "toggle") {
    // Checked first, so that a missing pet window is not taken for a hidden one.
    if (!app.platform.shell.desktop_windows().exists(kPet)) return;
    if (app.platform.window_visibility.is_visible(kPet)) {
      hide_pet_on_main_thread(app);
    } else {
      (void)app.platform.window_visibility.show(kPet);
    }
    return;
  }
  if (id == "quick_add") {
    show_quick_add(app);
    return;
  }
  if (id == "new_sticky") {
    // Spawned because creating the note, or opening the Notes page in its place, may be slow.
    actions.spawn([&app] { new_sticky_note(app); });
    return;
  }
  if (id == "reset_position") {
    // The move is requested before the window is shown. Where the pet is to show only when needed,
    // a reset does not bring it up.
    actions.reset_pet();
    if (!show_only_when_needed(app)) (void)app.platform.window_visibility.show(kPet);
    return;
  }
}

}  // namespace nilora
