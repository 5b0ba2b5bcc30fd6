#pragma once
// Whether a drop file is there for the door.

#include <string>

namespace host {
class FileSystem;
}

namespace door {

// True when the name is not empty and opens for reading and writing.
bool FileExists(host::FileSystem& files, const std::string& dosPath);

}  // namespace door
