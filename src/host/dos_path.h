#pragma once
// DOS-style paths on a file system whose names are case-sensitive: "\" and
// "/" both separate components, and each component is matched in its
// directory ignoring the case of a-z, an exact match first. Shared by the
// real file system and the tests' in-memory one.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Whether two names are equal when a-z and A-Z count as the same.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// The entry that `name` picks among the names of a directory: itself when
// present, else of the names equal to it ignoring case the byte-wise
// smallest, so that every run picks the same file. Empty when none matches.
std::optional<std::string> PickDirectoryEntry(const std::vector<std::string>& names,
                                              const std::string& name);

// Finds the entry of a directory (a resolved path, "" for the current
// directory) that `name` names; empty when none does.
using EntryLookup =
    std::function<std::optional<std::string>(const std::string& directory, const std::string& name)>;

// The path that a DOS-style path names, components matched by `lookup`;
// once a component matches nothing, the rest keep their spelling. Relative
// paths stay relative; a final separator is kept.
std::string ResolveDosPath(const std::string& dosPath, const EntryLookup& lookup);

// The directory part of a resolved path: "" for the current directory.
std::string ParentOf(const std::string& path);
// The last component of a resolved path.
std::string BaseNameOf(const std::string& path);
// `directory` joined with `name` ("" is the current directory).
std::string JoinPath(const std::string& directory, const std::string& name);

}  // namespace host
