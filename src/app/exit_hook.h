#pragma once
// The X11 toolkit ends the process with exit() from inside the event loop when
// its X server goes away (every logout, a crashed or killed server), so the
// program's own way out after the loop never runs. Handlers registered with
// atexit() would come too late: exit() first destroys every static object made
// after them, while the scheduler and the command workers still use them.
// So the program defines exit() itself, which every library's call reaches
// before the C library's: while armed, it runs the program's ending (stops
// the core: scheduler, commands, the pet's last place stored) and ends the
// process with the status asked for, without the libraries' own teardown
// under threads that are still running. Otherwise it is the C library's exit().
//
// That holds only while the link exports the program's exit() (see the
// program's link options); a static link, or a linker or optimiser that
// keeps the symbol to the program, silently hands the libraries the C
// library's exit() again. Arming checks it and says so on standard error.

#include <functional>

namespace nilora::shell {

// From now on an exit() runs `ending` on a thread of its own, waits for it a
// few seconds at most, and ends the process with the status asked for.
// Writes a line to standard error when the libraries' exit() would not reach
// this one.
void end_through_on_exit(std::function<void()> ending);
// The ordinary way out has run: an exit() from now on is the C library's.
void disarm_exit_hook();
// Whether the exit() the dynamic linker hands the libraries (and the
// toolkit's plugins, loaded later) is the program's own.
bool exit_hook_in_force();

}  // namespace nilora::shell
