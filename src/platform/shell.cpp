#include "platform/shell.h"

namespace nilora {
namespace {
NoShortcutHost no_shortcuts;
NoShellHooks no_hooks;
NoSoundStops no_sounds;
NoDesktopWindows no_desktop;
}  // namespace

ShortcutHost& ShellServices::shortcut_host() const { return shortcuts ? *shortcuts : no_shortcuts; }
ShellHooks& ShellServices::shell_hooks() const { return hooks ? *hooks : no_hooks; }
SoundStops& ShellServices::sound_stops() const { return sounds ? *sounds : no_sounds; }
DesktopWindows& ShellServices::desktop_windows() const { return desktop ? *desktop : no_desktop; }

}  // namespace nilora
