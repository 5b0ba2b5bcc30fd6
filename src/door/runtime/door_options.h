#pragma once
// The door's options beyond the configuration file, read once at start-up.
// Without any of them the door behaves as it always has.
//
// An argument "--name=value" (or "--name") is an option wherever it stands
// on the command line; the other arguments keep their order as the door's
// parameters (the configuration file, then /L or an IRQ).

#include <cstdint>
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
  // --drop-dir=DIR: the drop files are in DIR, not in the directory of
  // configuration line 2; the door information file is looked for there
  // first (empty: no such option).
  std::string dropDirectory;
  // --node=N: DORINFO<N>.DEF before DORINFO1.DEF, and the node the sysop's
  // command is told (0: none given).
  int16_t node = 0;
  // --doorsys: DOOR.SYS in the drop-file directory is the door information
  // file (the caller's number on line 12; line 15 and 42 rewritten).
  bool doorSys = false;
  // --moduser: MODUSER.DAT in the drop-file directory after a validation.
  bool moduser = false;
  // --on-result=COMMAND: run after each decision (empty: none).
  std::string onResult;
  // --on-result-required: the command is the hand-back of the upgrade; a
  // validation whose command fails is taken back.
  bool onResultRequired = false;
  // --check, --help, --version: no call at all.
  bool check = false;
  bool help = false;
  bool version = false;
};

// Takes the options out of the arguments into *options and the rest, in
// order, into *parameters. Returns the start-up error's text (after
// character 254) for an option the door does not know or a value it does
// not take; empty when every option was read.
std::string ReadDoorOptions(const std::vector<std::string>& arguments, DoorOptions* options,
                            std::vector<std::string>* parameters);

}  // namespace door
