/*
 * Turns the optional pointers of ShellServices into references that callers use without a null
 * check; unset ones share the do-nothing objects here, which live until the program ends.
 */
#include "platform/shell.h"

namespace nilora {
namespace {
NoShortcutHost no_shortcuts;
NoShellUi no_ui;
NoSoundStops no_sounds;
NoDesktopWindows no_page_windows;
}  // namespace

ShortcutHost& ShellServices::shortcut_host() const { return shortcuts ? *shortcuts : no_shortcuts; }
ShellUi& ShellServices::shell_ui() const { return ui ? *ui : no_ui; }
SoundStops& ShellServices::sound_stops() const { return sounds ? *sounds : no_sounds; }
DesktopWindows& ShellServices::desktop_windows() const { return page_windows ? *page_windows : no_page_windows; }

}  // namespace nilora
