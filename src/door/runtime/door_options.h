#pragma once
// The door's options beyond the configuration file, read once at start-up.
// Without any of them the door behaves as it always has.
//
// An argument "--name=value" (or "--name") is an option wherever it stands
// on the command line; the other arguments keep their order as the door's
// parameters (the configuration file, then /L or an IRQ).

#include <string>
#include <vector>

namespace door {

// What the caller's terminal speaks (--charset).
enum class CallerCharset {
  kCp437,  // the PC's bytes, unchanged
  kUtf8,   // translated both ways
  kAuto,   // the door asks the terminal at the start
};

struct DoorOptions {
  CallerCharset charset = CallerCharset::kCp437;
};

// Takes the options out of the arguments into *options and the rest, in
// order, into *parameters. Returns the start-up error's text (after
// character 254) for an option the door does not know or a value it does
// not take; empty when every option was read.
std::string ReadDoorOptions(const std::vector<std::string>& arguments, DoorOptions* options,
                            std::vector<std::string>* parameters);

}  // namespace door
