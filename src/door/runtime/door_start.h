#pragma once
// Door start-up, the configuration's first five lines, and the exit handler.

#include <string>
#include <vector>

namespace door {

// parameters: the command line without the program name.
void DoorStart(const std::vector<std::string>& parameters);
void ReadDoorConfig();
// Runs once, on every end of the program (the main calls it).
void DoorExitHandler();

// A start-up error of the runtime: two bells, then character 254 and the
// text (which begins with a blank), on the local console only; exit code 0.
[[noreturn]] void StartupError(const std::string& textAfter254);

// True when the name is not empty and opens for reading and writing.
bool FileExists(const std::string& dosPath);

}  // namespace door
