#pragma once
// The two lists that wire the program together: every feature's commands and
// every subsystem's start-up steps. Adding a feature is one line in each list
// that concerns it; nothing below this folder knows the lists.

#include "lib/commands.h"
#include "scheduler/core_state.h"

namespace nilora {

// Fills the table with every command of the program. Commands that answer from
// the scheduler's state read it from `core`.
void register_all_commands(CommandTable& table, CoreState& core);

// Fills the start-up and background steps of the subsystems that exist.
void install_startup_steps(StartupSteps& steps);

// The pet commands' view of the running program (core/pet_wiring.cpp).
struct PetServices;
PetServices pet_services(CoreState& core);

}  // namespace nilora
