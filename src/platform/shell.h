#pragma once
// What the settings, delete-all and the shortcut handler need of the desktop
// shell beyond windows and the opener: the global-shortcut facility, the
// native texts (tray items and window titles), the sticky-note windows and the
// sound output's two stops. The Qt shell implements them; tests and the
// harness use tests/support/fake_shell.h.

#include <string>
#include <string_view>
#include <vector>

#include "lib/error.h"
#include "platform/desktop_windows.h"
#include "platform/key_combination.h"

namespace nilora {

// The system's global shortcuts. Calls are carried out on the shell's main
// thread and awaited; presses of every registered combination go to the one
// shortcut handler, which looks the action up in the settings at press time.
class ShortcutHost {
 public:
  virtual ~ShortcutHost() = default;
  // A refusal by the system (taken by another program, unknown key) is an error.
  virtual Status register_combination(const KeyCombination& combination) = 0;
  virtual Status unregister_combination(const KeyCombination& combination) = 0;
  virtual bool is_registered(const KeyCombination& combination) = 0;
  virtual Status unregister_all() = 0;
  // Why the registered combinations still do not reach the program from
  // every app: empty where they do; "wayland" in a Wayland session, where
  // the facility sees keys only while an X11 app's window is active.
  virtual std::string limit() const { return {}; }
};

// The shell's own visible texts and windows outside the WindowHost basics.
class ShellUi {
 public:
  virtual ~ShellUi() = default;
  // "hinglish" selects the Hinglish texts, anything else the English ones: the
  // tray items (also the quiet-mode check item) and the titles of the open
  // workspace and sticky-note windows. The tray tooltip stays.
  virtual void apply_language(std::string_view language) = 0;
  // Labels of the open windows whose label begins with "sticky-".
  virtual std::vector<std::string> sticky_windows() = 0;
  // Destroys a window without raising its close request.
  virtual Status destroy_window(std::string_view label) = 0;
  // The tray's "Quiet mode" check item follows quiet mode. A shell without a
  // tray has nothing to set.
  virtual void set_quiet_mode_check(bool on) { (void)on; }
};

// The two ways the settings stop sound output. Both skip their work when the
// sound state is unusable; neither reports anything.
class SoundStops {
 public:
  virtual ~SoundStops() = default;
  // Drops the voice clip and goes on playing the interface sound, if any.
  virtual void stop_voice_clip() = 0;
  // Drops every track and stops playback at once.
  virtual void stop_all_sounds() = 0;
};

// Answers for shells that have none of these facilities: nothing is registered,
// no text changes, no sticky window exists, no sound plays.
class NoShortcutHost final : public ShortcutHost {
 public:
  Status register_combination(const KeyCombination&) override { return {}; }
  Status unregister_combination(const KeyCombination&) override { return {}; }
  bool is_registered(const KeyCombination&) override { return false; }
  Status unregister_all() override { return {}; }
};

class NoShellUi final : public ShellUi {
 public:
  void apply_language(std::string_view) override {}
  std::vector<std::string> sticky_windows() override { return {}; }
  Status destroy_window(std::string_view) override { return {}; }
};

class NoSoundStops final : public SoundStops {
 public:
  void stop_voice_clip() override {}
  void stop_all_sounds() override {}
};

// The shell facilities a running core uses. The Qt shell and the harness hand
// in their own; unset members fall back to the do-nothing answers above.
struct ShellServices {
  ShortcutHost* shortcuts = nullptr;
  ShellUi* ui = nullptr;
  SoundStops* sounds = nullptr;
  // The page windows the core opens, places and closes itself (the sticky
  // notes, the workspace).
  DesktopWindows* page_windows = nullptr;

  ShortcutHost& shortcut_host() const;
  ShellUi& shell_ui() const;
  SoundStops& sound_stops() const;
  DesktopWindows& desktop_windows() const;
};

}  // namespace nilora
