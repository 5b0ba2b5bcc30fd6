/*
 * Keeps a whole disk in one map from normalised absolute path to a shared node, and serves the
 * host file interface from it. Each call that takes a DOS-style path first runs it through
 * Resolve, then checks the planned faults, then touches the node. An open handle shares its node
 * with the map, so writes show up in Contents at once, and a handle goes on working on its node
 * after the path is removed or replaced. Handles also draw on the disk's free space through
 * TakeSpace. Opens, replacements, entry searches, directory changes and leftover removals are
 * added to accesses, failed ones included, and the counting methods read that list.
 */
#include "support/fake_file_system.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "host/dos_path.h"

namespace testing_support {

using host::DosError;
using host::OpenMode;

// One file or directory, along with the faults planned for it. The faults belong to the node and
// not to the path, so putting a new node at the path drops them; only the denied list in the file
// system goes by path.
struct FakeFileSystem::Node {
  bool directory = false;
  std::string bytes;
  bool readOnly = false;
  // When set, each write through a handle stores nothing and returns this error; ReplaceFile
  // carries it over to the new node.
  std::optional<DosError> refusal;
  std::optional<DosError> closeFailure;
  // An address used purely as an identity: the FakeFile that holds the lock, kOtherProgram's
  // address for a foreign program, or null when the lock is free. It is compared and never
  // dereferenced.
  const void* lockHolder = nullptr;
  uint64_t inode = 0;
  bool special = false;  // not a regular file
  // Separate from refusal above, which is about failing writes: this one is read by Open and
  // RefusalAt. They act on kLinkOfAnotherUser and kOwnedByAnotherUser; another value stored here
  // changes nothing.
  host::FileRefusal refusal_ = host::FileRefusal::kNone;
};

namespace {

// The holder of a lock that another program took.
const char kOtherProgram = 0;

// "/a/./b/../c" as "/a/c".
std::string Normalised(const std::string& path) {
  // The result always starts with a slash, so a relative "a" becomes "/a". Callers that mean the
  // current directory must put it in front first. A ".." at the root is dropped ("/../a" gives
  // "/a"), and a trailing slash is lost, which is why Resolve adds it back.
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string joined;
  for (const std::string& part : parts) joined += "/" + part;
  return joined.empty() ? "/" : joined;
}

// An open handle. A null node_ means closed, and the operations then answer kDosInvalidHandle,
// except for Close, which may be repeated. It keeps a reference to the file system for TakeSpace,
// so the file system must outlive the handle for writing.
class FakeFile : public host::File {
 public:
  FakeFile(FakeFileSystem& files, std::shared_ptr<FakeFileSystem::Node> node, OpenMode mode)
      : files_(files), node_(std::move(node)), mode_(mode) {}
  // Closing here also gives up the lock, so no node is left with the address of a destroyed handle
  // as its lock holder.
  ~FakeFile() override { (void)Close(); }

  host::Result<size_t> Read(void* buffer, size_t size) override {
    if (!node_) return host::kDosInvalidHandle;
    if (!Readable()) return host::kDosAccessDenied;
    const std::string& bytes = node_->bytes;
    if (node_->special) return size_t{0};
    // Seek may put the position past the end; reading there yields zero bytes, the same as at the
    // end of the file, and not an error.
    if (position_ >= static_cast<int64_t>(bytes.size())) return size_t{0};
    const size_t got = std::min(size, bytes.size() - static_cast<size_t>(position_));
    std::copy_n(bytes.data() + position_, got, static_cast<char*>(buffer));
    position_ += static_cast<int64_t>(got);
    return got;
  }

  DosError Write(const void* buffer, size_t size) override {
    if (!node_) return host::kDosInvalidHandle;
    if (mode_ == OpenMode::kRead) return host::kDosAccessDenied;
    if (node_->refusal) return *node_->refusal;
    std::string& bytes = node_->bytes;
    // Each append goes to the end as it is now, so data that another handle added in the meantime
    // is not overwritten.
    if (mode_ == OpenMode::kAppend) position_ = static_cast<int64_t>(bytes.size());
    const int64_t end = position_ + static_cast<int64_t>(size);
    // Only bytes beyond the present end use up disk space. With 100 bytes in the file, the
    // position at 95 and 10 to write, end is 105 and growth 5. If the disk grants 2 of those, fits
    // is 10 - (5 - 2) = 7: five bytes are overwritten and two added, and the call returns a write
    // error with the position at 102.
    const int64_t growth = std::max<int64_t>(0, end - static_cast<int64_t>(bytes.size()));
    const int64_t granted = files_.TakeSpace(growth);
    const size_t fits = static_cast<size_t>(static_cast<int64_t>(size) - (growth - granted));
    if (static_cast<int64_t>(bytes.size()) < position_) bytes.resize(static_cast<size_t>(position_), '\0');
    const char* source = static_cast<const char*>(buffer);
    for (size_t i = 0; i < fits; ++i) {
      const size_t at = static_cast<size_t>(position_) + i;
      if (at < bytes.size()) {
        bytes[at] = source[i];
      } else {
        bytes.push_back(source[i]);
      }
    }
    position_ += static_cast<int64_t>(fits);
    return fits == size ? host::kDosOk : host::kDosWriteError;
  }

  DosError Seek(int64_t offset) override {
    if (!node_) return host::kDosInvalidHandle;
    if (offset < 0) return host::kDosReadError;
    position_ = offset;
    return host::kDosOk;
  }

  host::Result<int64_t> Size() override {
    if (!node_) return host::kDosInvalidHandle;
    return static_cast<int64_t>(node_->bytes.size());
  }

  DosError Truncate(int64_t size) override {
    if (!node_) return host::kDosInvalidHandle;
    if (mode_ == OpenMode::kRead) return host::kDosAccessDenied;
    // This can only shorten the file. A larger size leaves the bytes alone and still returns
    // kDosOk, and the bytes cut off are not given back to the free space.
    if (size < static_cast<int64_t>(node_->bytes.size())) node_->bytes.resize(static_cast<size_t>(size));
    return host::kDosOk;
  }

  DosError LockExclusive() override {
    // A test runs in one thread of control here, so waiting for another handle could not end; the
    // throw turns such a wait into a visible failure. A lock already held by this same handle is
    // granted again.
    host::Result<bool> taken = TryLockExclusive();
    if (!taken) return taken.error();
    if (!*taken)
      throw std::logic_error("the file is locked by another handle: a real lock would wait for ever");
    return host::kDosOk;
  }

  host::Result<bool> TryLockExclusive() override {
    if (!node_) return host::kDosInvalidHandle;
    // The lock does not count: after two successful calls by the same handle, a single Unlock
    // frees it.
    if (node_->lockHolder != nullptr && node_->lockHolder != this) return false;
    node_->lockHolder = this;
    return true;
  }

  DosError Unlock() override {
    if (!node_) return host::kDosInvalidHandle;
    // A lock held by someone else is left in place, and the call still reports success.
    if (node_->lockHolder == this) node_->lockHolder = nullptr;
    return host::kDosOk;
  }

  DosError Sync() override { return node_ ? host::kDosOk : host::kDosInvalidHandle; }

  host::Result<host::FileFacts> Facts() override {
    if (!node_) return host::kDosInvalidHandle;
    // The first number of the identity is the constant 1 for all files, so the inode alone tells
    // them apart. RefusalAt builds its identity with the same 1, and the two must stay equal for
    // the comparison to work.
    return host::FileFacts{{1, node_->inode}, !node_->special};
  }

  DosError Close() override {
    if (!node_) return host::kDosOk;
    // Unlock needs node_, so it has to run before the reset. The planned failure is copied out for
    // the same reason: the reset may destroy the node if the path was removed or replaced.
    const host::DosError unlocked = Unlock();
    const std::optional<DosError> failure = node_->closeFailure;
    node_.reset();
    return failure ? *failure : unlocked;
  }

 private:
  // The modes kCreate and kAppend are write-only, while kCreateNew allows both reading and
  // writing.
  bool Readable() const {
    return mode_ == OpenMode::kRead || mode_ == OpenMode::kReadWrite || mode_ == OpenMode::kCreateNew;
  }

  FakeFileSystem& files_;
  std::shared_ptr<FakeFileSystem::Node> node_;
  OpenMode mode_;
  int64_t position_ = 0;
};

}  // namespace

FakeFileSystem::FakeFileSystem() { AddDirectory(current_); }

std::shared_ptr<FakeFileSystem::Node> FakeFileSystem::NewNode() {
  auto node = std::make_shared<Node>();
  // Numbers start at 1 and are not reused, so a file that replaces another at the same path has a
  // different identity.
  node->inode = ++lastInode_;
  return node;
}

FakeFileSystem::~FakeFileSystem() = default;

// --- the disk ---

void FakeFileSystem::AddDirectory(const std::string& path) {
  const std::string at = Normalised(path);
  // Works upwards to the root first, so each directory in the map has its parents there too. The
  // recursion ends at "/".
  if (at != "/") AddDirectory(host::ParentOf(at));
  auto& node = nodes_[at];
  // An existing node is kept, with its inode and its faults; adding a directory twice is harmless
  // to them.
  if (!node) node = NewNode();
  node->directory = true;
}

void FakeFileSystem::AddFile(const std::string& path, const std::string& bytes) {
  const std::string at = Normalised(path);
  AddDirectory(host::ParentOf(at));
  // A fresh node even when the path exists: handles already open keep the old content, and faults
  // set on the old node are gone. Set faults after adding the file, since the setters silently do
  // nothing when they find no node.
  auto node = NewNode();
  node->bytes = bytes;
  nodes_[at] = node;
}

void FakeFileSystem::AddSpecialFile(const std::string& path) {
  AddFile(path, "");
  FileAt(Normalised(path))->special = true;
}

void FakeFileSystem::SetRefusal(const std::string& path, host::FileRefusal refusal) {
  if (auto it = nodes_.find(Normalised(path)); it != nodes_.end()) it->second->refusal_ = refusal;
}

// Erases just this one entry. Entries below a removed directory stay in the map, but opening them
// fails because their parent is no longer a directory.
void FakeFileSystem::Remove(const std::string& path) { nodes_.erase(Normalised(path)); }

bool FakeFileSystem::Exists(const std::string& path) const {
  return nodes_.count(Normalised(path)) != 0;
}

std::string FakeFileSystem::Contents(const std::string& path) const {
  const std::shared_ptr<Node> node = FileAt(Normalised(path));
  return node ? node->bytes : std::string();
}

std::vector<std::string> FakeFileSystem::Entries(const std::string& directory) const {
  const std::string at = Normalised(directory);
  std::vector<std::string> names;
  for (const auto& [path, node] : nodes_) {
    // Takes direct children only: for "/board", "/board/a" counts and "/board/a/b" does not. The
    // map's order makes the names come out sorted.
    if (path != "/" && host::ParentOf(path) == at) names.push_back(host::BaseNameOf(path));
  }
  return names;
}

// --- faults ---

void FakeFileSystem::DenyAccess(const std::string& path) { denied_.push_back(Normalised(path)); }

void FakeFileSystem::MakeReadOnly(const std::string& path) {
  // Looks in the map directly and not through FileAt, which hides directories, because a directory
  // can be made read-only as well.
  if (auto it = nodes_.find(Normalised(path)); it != nodes_.end()) it->second->readOnly = true;
}

void FakeFileSystem::RefuseWrites(const std::string& path, DosError error) {
  if (auto node = FileAt(Normalised(path))) node->refusal = error;
}

void FakeFileSystem::FailCloses(const std::string& path, DosError error) {
  if (auto node = FileAt(Normalised(path))) node->closeFailure = error;
}

void FakeFileSystem::FillDiskAfter(int64_t bytes) { freeSpace_ = bytes; }

void FakeFileSystem::HoldLock(const std::string& path) {
  // Takes the lock over even if a handle holds it; that handle's Unlock then no longer frees it.
  if (auto node = FileAt(Normalised(path))) node->lockHolder = &kOtherProgram;
}

void FakeFileSystem::ReleaseLock(const std::string& path) {
  if (auto node = FileAt(Normalised(path)); node && node->lockHolder == &kOtherProgram)
    node->lockHolder = nullptr;
}

bool FakeFileSystem::Locked(const std::string& path) const {
  auto node = FileAt(Normalised(path));
  return node && node->lockHolder != nullptr;
}

int64_t FakeFileSystem::TakeSpace(int64_t wanted) {
  // Without a limit from FillDiskAfter everything is granted. With one, the free space only
  // shrinks: with 3 left, asking for 5 grants 3 and leaves 0.
  if (!freeSpace_) return wanted;
  const int64_t granted = std::min(wanted, *freeSpace_);
  *freeSpace_ -= granted;
  return granted;
}

// --- what the code did ---

int FakeFileSystem::Opens(const std::string& path) const {
  const std::string at = Normalised(path);
  return static_cast<int>(std::count_if(accesses.begin(), accesses.end(), [&](const FileAccess& a) {
    return a.kind == FileAccess::Kind::kOpen && a.path == at;
  }));
}

int FakeFileSystem::Replacements(const std::string& path) const {
  const std::string at = Normalised(path);
  return static_cast<int>(std::count_if(accesses.begin(), accesses.end(), [&](const FileAccess& a) {
    return a.kind == FileAccess::Kind::kReplace && a.path == at;
  }));
}

// --- paths ---

std::optional<std::string> FakeFileSystem::EntryIn(const std::string& directory,
                                                   const std::string& name) const {
  const std::string at = directory.empty()             ? current_
                         : directory.front() == '/' ? Normalised(directory)
                                                    : Normalised(current_ + "/" + directory);
  // The path resolver calls this for names along the way, so a missing directory has to be an
  // ordinary "not found" answer.
  if (!IsDirectory(at)) return std::nullopt;
  return host::PickDirectoryEntry(Entries(at), name);
}

std::string FakeFileSystem::Resolve(const std::string& dosPath) const {
  const std::string resolved = host::ResolveDosPath(
      dosPath, [this](const std::string& directory, const std::string& name) {
        return EntryIn(directory, name);
      });
  // An empty result means the path could not be resolved. It is passed on as it is, because
  // Normalised would turn it into "/"; callers test for it.
  if (resolved.empty()) return resolved;
  // A trailing slash is kept since Open and ReplaceFile treat such a name as a directory. With
  // "/board" current, a resolved "sub/" becomes "/board/sub/". Map keys carry no such slash, so it
  // must be stripped before a lookup.
  return Normalised(resolved.front() == '/' ? resolved : current_ + "/" + resolved) +
         (resolved.back() == '/' ? "/" : "");
}

bool FakeFileSystem::Denied(const std::string& path) const {
  return std::any_of(denied_.begin(), denied_.end(), [&](const std::string& d) {
    // The prefix must end at a separator: denying "/board/a" covers "/board/a/x" but not
    // "/board/ab". The root needs its own case because its slash is already part of the prefix.
    return path == d || (path.size() > d.size() && path.compare(0, d.size(), d) == 0 &&
                         (d == "/" || path[d.size()] == '/'));
  });
}

bool FakeFileSystem::RefusesNewFile(const std::string& path) const {
  if (nodes_.count(path)) return false;
  auto parent = nodes_.find(host::ParentOf(path));
  return parent != nodes_.end() && parent->second->readOnly;
}

bool FakeFileSystem::IsDirectory(const std::string& path) const {
  auto it = nodes_.find(path);
  return it != nodes_.end() && it->second->directory;
}

std::shared_ptr<FakeFileSystem::Node> FakeFileSystem::FileAt(const std::string& path) const {
  auto it = nodes_.find(path);
  // Null for a directory as well as for a missing entry, so callers need a single test. The path
  // must already be normalised.
  if (it == nodes_.end() || it->second->directory) return nullptr;
  return it->second;
}

// --- host::FileSystem ---

host::Result<std::unique_ptr<host::File>> FakeFileSystem::Open(const std::string& dosPath,
                                                               OpenMode mode) {
  const std::string path = Resolve(dosPath);
  FileAccess access{FileAccess::Kind::kOpen, path, mode};
  // Every return goes through this, so that refused opens are recorded and counted by Opens too.
  auto result = [&](host::Result<std::unique_ptr<host::File>> r) {
    access.result = r.error();
    accesses.push_back(access);
    return r;
  };
  if (path.empty()) return result(host::kDosFileNotFound);
  if (path.back() == '/') {
    // A name with a separator after it is taken for a directory: reading it
    // when it is none finds no path, and a directory is never opened.
    const bool reading = mode == OpenMode::kRead || mode == OpenMode::kReadWrite;
    const bool directory = IsDirectory(path.substr(0, path.size() - 1));
    return result(reading && !directory ? host::kDosPathNotFound : host::kDosAccessDenied);
  }
  if (Denied(path)) return result(host::kDosAccessDenied);
  // Checked before the file itself, so a missing directory gives "path not found" and a missing
  // file in an existing directory gives "file not found".
  if (!IsDirectory(host::ParentOf(path))) return result(host::kDosPathNotFound);
  auto it = nodes_.find(path);
  const bool present = it != nodes_.end();
  if (present && it->second->directory) return result(host::kDosAccessDenied);
  if (present && it->second->refusal_ == host::FileRefusal::kLinkOfAnotherUser)
    return result(host::kDosAccessDenied);
  const bool writing = mode != OpenMode::kRead;
  switch (mode) {
    case OpenMode::kRead:
    case OpenMode::kReadWrite:
      if (!present) return result(host::kDosFileNotFound);
      break;
    case OpenMode::kCreateNew:
      if (present) return result(host::kDosFileExists);
      break;
    case OpenMode::kCreate:
    case OpenMode::kAppend:
      break;
  }
  if (present && writing && it->second->readOnly) return result(host::kDosAccessDenied);
  // This is false for a file that exists, so a read-only directory still lets its existing files
  // be opened for writing.
  if (RefusesNewFile(path)) return result(host::kDosAccessDenied);
  if (!present) it = nodes_.emplace(path, NewNode()).first;
  // Empties the node in place: the inode and faults stay, and other open handles see the file
  // become empty. ReplaceFile differs, as it puts in a new node.
  if (mode == OpenMode::kCreate) it->second->bytes.clear();
  return result(std::unique_ptr<host::File>(std::make_unique<FakeFile>(*this, it->second, mode)));
}

std::optional<std::string> FakeFileSystem::FindDirectoryEntry(const std::string& directory,
                                                              const std::string& name) {
  const std::string at = Resolve(directory.empty() ? "." : directory);
  std::optional<std::string> found = EntryIn(at, name);
  // The recorded path is the name as asked for, which may differ from the matching entry that is
  // returned.
  accesses.push_back(FileAccess{FileAccess::Kind::kFind, Normalised(at + "/" + name), OpenMode::kRead,
                                found ? host::kDosOk : host::kDosFileNotFound});
  return found;
}

DosError FakeFileSystem::ReplaceFile(const std::string& dosPath, const std::vector<std::string>& chunks,
                                     const std::function<void(size_t index)>& afterEachChunk) {
  const std::string path = Resolve(dosPath);
  FileAccess access{FileAccess::Kind::kReplace, path, OpenMode::kCreate};
  auto result = [&](DosError error) {
    access.result = error;
    accesses.push_back(access);
    return error;
  };
  if (path.empty()) return result(host::kDosFileNotFound);
  if (path.back() == '/' || Denied(path) || IsDirectory(path)) return result(host::kDosAccessDenied);
  if (!IsDirectory(host::ParentOf(path))) return result(host::kDosPathNotFound);
  const std::shared_ptr<Node> old = FileAt(path);
  // The old file must be writable even though its node is not written to, and a new name needs a
  // directory that takes new files.
  if ((old && old->readOnly) || RefusesNewFile(path)) return result(host::kDosAccessDenied);

  // The new content is a file of its own until it takes the old one's place.
  auto replacement = NewNode();
  // Only the write refusal is carried over; a lock, a close failure or a hand-back refusal stays
  // with the old node.
  if (old) replacement->refusal = old->refusal;
  for (size_t i = 0; i < chunks.size(); ++i) {
    if (replacement->refusal) return result(*replacement->refusal);
    const int64_t wanted = static_cast<int64_t>(chunks[i].size());
    // On a full disk the old file remains untouched, but the space granted for this and the
    // earlier chunks stays used.
    if (TakeSpace(wanted) < wanted) return result(host::kDosWriteError);
    replacement->bytes += chunks[i];
    // Called while the path still shows the old content, after the last chunk too, so a test can
    // look at or disturb the disk halfway through.
    if (afterEachChunk) afterEachChunk(i);
  }
  // The single step that makes the new content visible. Handles open on the old node go on seeing
  // the old bytes.
  nodes_[path] = replacement;
  return result(host::kDosOk);
}

host::FileRefusal FakeFileSystem::RefusalAt(const std::string& path,
                                            const host::HandBackRules& rules) const {
  auto it = nodes_.find(path);
  // With nothing there, a fresh file may be created, unless the rules demand the very file that
  // was read earlier: that one is gone.
  if (it == nodes_.end()) return rules.sameAs ? host::FileRefusal::kNotTheFileRead : host::FileRefusal::kNone;
  const Node& node = *it->second;
  // The order decides which reason is reported when several apply. A foreign link comes first and
  // holds under all rules; foreign ownership counts only if the rules check owners.
  if (node.refusal_ == host::FileRefusal::kLinkOfAnotherUser) return node.refusal_;
  if (node.directory || node.special) return host::FileRefusal::kNotRegularFile;
  if (node.refusal_ == host::FileRefusal::kOwnedByAnotherUser && rules.ownerChecked) return node.refusal_;
  if (rules.sameAs && !(*rules.sameAs == host::FileIdentity{1, node.inode}))
    return host::FileRefusal::kNotTheFileRead;
  return host::FileRefusal::kNone;
}

DosError FakeFileSystem::ReplaceHandBackFile(const std::string& dosPath,
                                             const std::vector<std::string>& chunks,
                                             const std::function<void(size_t index)>& afterEachChunk,
                                             const host::HandBackRules& rules) {
  const std::string path = Resolve(dosPath);
  // An unresolved path skips this check and gets its error from ReplaceFile. A refusal is recorded
  // here because ReplaceFile, which makes its own record, is then not reached; either way there is
  // one record for each call.
  if (!path.empty() && RefusalAt(path, rules) != host::FileRefusal::kNone) {
    accesses.push_back(FileAccess{FileAccess::Kind::kReplace, path, OpenMode::kCreate,
                                  host::kDosAccessDenied});
    return host::kDosAccessDenied;
  }
  return ReplaceFile(dosPath, chunks, afterEachChunk);
}

host::FileRefusal FakeFileSystem::HandBackRefusal(const std::string& dosPath,
                                                  const host::HandBackRules& rules) {
  const std::string path = Resolve(dosPath);
  return path.empty() ? host::FileRefusal::kNone : RefusalAt(path, rules);
}

void FakeFileSystem::RemoveLeftoverTemporaries(const std::string& directory,
                                               const std::vector<std::string>&) {
  accesses.push_back(FileAccess{FileAccess::Kind::kRemoveLeftovers,
                                Resolve(directory.empty() ? "." : directory), OpenMode::kRead,
                                host::kDosOk});
}

host::Result<std::string> FakeFileSystem::CurrentDirectory() { return current_; }

bool FakeFileSystem::MayCreateIn(const std::string& directory) {
  const std::string path = Resolve(directory.empty() ? "." : directory);
  auto it = nodes_.find(path);
  // Asks about the directory only and leaves no record in accesses. Free disk space plays no part.
  return it != nodes_.end() && it->second->directory && !it->second->readOnly && !Denied(path);
}

void FakeFileSystem::AddProgram(const std::string& program) { programs_.push_back(program); }

bool FakeFileSystem::IsProgram(const std::string& program) {
  return std::find(programs_.begin(), programs_.end(), program) != programs_.end();
}

DosError FakeFileSystem::ChangeDirectory(const std::string& dosPath) {
  const std::string path = Resolve(dosPath);
  const DosError error = !path.empty() && IsDirectory(Normalised(path)) ? host::kDosOk
                                                                         : host::kDosPathNotFound;
  accesses.push_back(FileAccess{FileAccess::Kind::kChangeDirectory, path, OpenMode::kRead, error});
  // Changes the fake's own current directory and not that of the test process. The trailing slash
  // is stripped because current_ is used as a map key.
  if (!error) current_ = Normalised(path);
  return error;
}

}  // namespace testing_support
