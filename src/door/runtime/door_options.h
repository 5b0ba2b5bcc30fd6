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
  // --node=N: the node's DORINFO file (DorinfoNamesOfNode) before
  // DORINFO1.DEF, and the node the sysop's command is told (0: none given).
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
  // --diagnostics=FILE or --diagnostics=syslog: every line for the sysop
  // (start-up errors, the trace, what --on-result's command writes) goes
  // to FILE, appended, or to the system log (empty: as without it).
  std::string diagnostics;
  // --headless: no terminal is taken for the sysop's console, not even the
  // controlling one (under a BBS that gives the door a terminal nobody
  // watches).
  bool headless = false;
  // --sample=PATH, with --check: the drop file (or the directory of drop
  // files) to check against, instead of the one the BBS writes for a call.
  std::string sample;
  // --check, --help (or -h), --version: no call at all.
  bool check = false;
  bool help = false;
  bool version = false;
};

// Takes the options out of the arguments into *options and the rest, in
// order, into *parameters. Returns the start-up error's text (after
// character 254) for the first option the door does not know or a value it
// does not take; empty when every option was read. The options after a
// wrong one are read all the same (so that --diagnostics tells the error).
std::string ReadDoorOptions(const std::vector<std::string>& arguments, DoorOptions* options,
                            std::vector<std::string>* parameters);

}  // namespace door
