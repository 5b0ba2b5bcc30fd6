#pragma once
// Door start-up, the configuration's first five lines, and the exit handler.

#include <string>
#include <vector>

namespace host {
class FileSystem;
}

namespace door {

struct DoorContext;

// arguments: the command line without the program name: the parameters
// and, anywhere among them, the options (door_options.h).
void DoorStart(DoorContext& door, const std::vector<std::string>& arguments);
void ReadDoorConfig(DoorContext& door);

// A BBS type of configuration line 1: its code, its drop file, its reader.
struct BbsType {
  const char* code;
  const char* dropFile;
  void (*read)(DoorContext& door);
};
// The type whose code line 1 is (after upper-casing); null for none.
const BbsType* FindBbsType(const std::string& bbsType);
// The start-up error (after character 254) of a remote caller on `port`,
// a port the door has no line for (outside COM1-COM4).
std::string NoLineError(int port);
// Puts the caller's colour, the port and the status rows back. DoorStart
// installs it; it acts at most once and only once installed. Every main
// that runs DoorStart calls it exactly once on its way out, by whatever path:
//
//   DoorContext door(*host);
//   try { DoorStart(door, params); ...the door's work...; code = 0; }
//   catch (const host::ProgramExit& e) { host::ShowExitNotice(*host, e); code = e.code; }
//   catch (...) { code = <run-time error code>; }
//   DoorExitHandler(door);
//   host::ShutdownRealHost(*host);
//   return code;
//
// It is never called from inside the runtime: ending the program is
// host::EndProgram, which throws to the main.
void DoorExitHandler(DoorContext& door);

}  // namespace door
