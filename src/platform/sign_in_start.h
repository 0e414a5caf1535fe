#pragma once
// Starting the program when the user signs in. The settings decide whether it
// should (storage/settings/sign_in.h); this is how the system is told: an XDG
// autostart entry on Linux, the per-user Run key on Windows. Both ways name
// the running program itself, so turning it on again after the program has
// moved points the system at the new place.

#include "lib/error.h"

namespace nilora {

class SignInStart {
 public:
  virtual ~SignInStart() = default;
  // On: the system starts this program at the next sign-in; the entry is
  // written again even when one exists. Off: no entry is left; none to remove
  // is no error. A failure leaves the system's entry as it was.
  virtual Status set_enabled(bool on) = 0;
};

}  // namespace nilora
