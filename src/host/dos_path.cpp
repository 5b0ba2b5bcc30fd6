/*
 * Walks a DOS-style path component by component and rebuilds it in the spelling the directories
 * hold, leaving directory access to the caller's lookup. PickDirectoryEntry makes the choice such
 * a lookup needs from a list of names. The helpers at the end work on text alone and know only
 * '/', so backslashes must be resolved first.
 */
#include "host/dos_path.h"

namespace host {

namespace {

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

std::optional<std::string> PickDirectoryEntry(const std::vector<std::string>& names,
                                              const std::string& name) {
  std::optional<std::string> found;
  for (const std::string& entry : names) {
    if (entry == name) return entry;
    if (!SameNameIgnoringCase(entry, name)) continue;
    // The order of names does not matter: asked for "b.txt", both "b.Txt" and "B.TXT" in either
    // order give "B.TXT".
    if (!found || entry < *found) found = entry;
  }
  return found;
}

std::string ResolveDosPath(const std::string& dosPath, const EntryLookup& lookup) {
  std::string path = dosPath;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  if (path.empty()) return path;

  std::string resolved = path.front() == '/' ? "/" : "";
  bool matching = true;  // false once a component names nothing
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string component = path.substr(start, end - start);
    start = end + 1;
    // Leading and doubled separators give empty components, dropped here.
    if (component.empty()) continue;
    std::string name = component;
    if (matching) {
      if (component == "." || component == "..") {
        // Always there, always spelled so.
      } else if (auto entry = lookup(resolved, component)) {
        name = *entry;
      } else {
        // Nothing can be found below a missing name, so lookup is not called again.
        matching = false;
      }
    }
    if (!resolved.empty() && resolved.back() != '/') resolved += '/';
    resolved += name;
  }
  // The loop loses a final separator: "a\b\" has become "a/b" and gets its '/' back, while "/"
  // already ends in one.
  if (path.back() == '/' && !resolved.empty() && resolved.back() != '/') resolved += '/';
  return resolved;
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  // The parent of "/x" is the root; an empty result would mean the current directory.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

}  // namespace host
