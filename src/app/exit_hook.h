#pragma once
// The X11 toolkit ends the process with exit() from inside the event loop when
// its X server goes away (every logout, a crashed or killed server), so the
// program's own way out after the loop never runs. Handlers registered with
// atexit() would come too late: exit() first destroys every static object made
// after them, while the scheduler and the command workers still use them.
// So the program defines exit() itself, which every library's call reaches
// before the C library's: while a shell is armed, it stops the core
// (scheduler, commands, the pet's last place stored) and ends the process
// with the status asked for, without the libraries' own teardown under
// threads that are still running. Otherwise it is the C library's exit().

namespace nilora::shell {

class Shell;

// From now on an exit() ends the program through `shell` first.
void end_through_shell_on_exit(Shell& shell);
// The ordinary way out has run: an exit() from now on is the C library's.
void disarm_exit_hook();

}  // namespace nilora::shell
