// A program with the quit signals and an event loop, for their tests. The
// first quit signal ends the loop; then the way out sticks for good, as a
// shutdown waiting on a server that never answers does. Printed lines tell
// the test where it is.
//
//   nilora-quit-probe              storing what is held finishes
//   nilora-quit-probe stuck-store  storing what is held never finishes

#include <QCoreApplication>

#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "quit_signals.h"

namespace {
void say(const char* line) {
  std::puts(line);
  std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const bool store_sticks = argc > 1 && std::string_view(argv[1]) == "stuck-store";
  nilora::shell::quit_on_signals(&app, [store_sticks] {
    while (store_sticks) ::pause();
    say("stored what is held");
  });
  say("ready");
  app.exec();
  say("the way out is stuck");
  for (;;) ::pause();
}
