#pragma once
// The pet state sent to the pet window as "pet://state". Its fields are filled
// in by the scheduler; the shared scheduler memory keeps the last one sent.

namespace nilora {

struct PetState {
  bool operator==(const PetState&) const = default;
};

}  // namespace nilora
