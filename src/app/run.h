#pragma once

namespace nilora::shell {

// Builds the application and runs its event loop; answers the exit status.
int run(int argc, char** argv);

}  // namespace nilora::shell
