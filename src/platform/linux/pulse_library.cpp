/*
 * Fills the process's one table of libpulse functions on first use.
 */
#include "platform/linux/pulse_library.h"

namespace nilora::pulse_output {

const PulseApi& pulse() {
  return load_once<PulseApi>([](PulseApi& table) {
    return load_library({"libpulse.so.0"}, {NILORA_PULSE_FUNCTIONS(NILORA_LIBRARY_ENTRY)});
  });
}

}  // namespace nilora::pulse_output
