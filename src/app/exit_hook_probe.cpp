// A program with the exit hook and nothing else, for its tests. It arms the
// hook, then calls exit(5) as a library would, through the exit() the dynamic
// linker binds. Printed lines tell the test what ran.
//
//   nilora-exit-probe          the ending finishes
//   nilora-exit-probe stuck    the ending waits for a thread that is itself
//                              in exit(), so it never finishes

#include <dlfcn.h>

#include <cstdio>
#include <string_view>
#include <thread>

#include "exit_hook.h"

int main(int argc, char** argv) {
  const bool stuck = argc > 1 && std::string_view(argv[1]) == "stuck";
  nilora::shell::end_through_on_exit([stuck] {
    if (stuck) {
      // Another thread meets the same end while the ending runs: it waits
      // in exit() for good, and the ending waits for it.
      std::thread([] { ::exit(6); }).join();
    }
    std::puts("ending ran");
  });
  std::printf("in force: %s\n", nilora::shell::exit_hook_in_force() ? "yes" : "no");
  std::fflush(stdout);
  using Exit = void (*)(int);
  const auto bound = reinterpret_cast<Exit>(::dlsym(RTLD_DEFAULT, "exit"));
  if (!bound) return 2;
  // Run from a thread of its own, as the toolkit's call comes from deep
  // inside its event loop while other threads go on.
  std::thread([bound] { bound(5); }).join();
  return 3;
}
