#pragma once
// tmark --check TMARK.CFG: what the door would do with this configuration,
// found out without a caller and without changing anything: each line of
// the configuration and whether it is valid, the drop file it would read,
// the door information file it would rewrite, the line it would open, the
// phone database and the log.

#include <string>
#include <vector>

#include "door/runtime/door_options.h"

namespace host {
class FileSystem;
}

namespace door {

struct CheckReport {
  std::vector<std::string> lines;  // CP437, as the files hold their text
  bool usable = true;              // the door could serve a caller so
};

// `parameters`: the configuration file first. `files`: where it looks.
CheckReport CheckDoor(host::FileSystem& files, const DoorOptions& options,
                      const std::vector<std::string>& parameters);

// The command line itself is wrong: `optionError` as ReadDoorOptions gave it.
CheckReport CheckOptionError(const std::string& optionError);

}  // namespace door
