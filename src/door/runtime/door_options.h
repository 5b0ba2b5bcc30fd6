#pragma once
// The door's options beyond the configuration file, read once at start-up.
// Without any of them the door behaves as it always has.

namespace door {

struct DoorOptions {};

}  // namespace door
