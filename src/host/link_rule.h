#pragma once
// The rule by which the programs follow a symbolic link at the end of a
// path, and the owner rule of the files a BBS reads back. A link is
// followed only when root, this program's user or the owner of the
// directory holding it made it: another user who may write that directory
// (a BBS's group) cannot point the programs' writes at a file of theirs.
// The same trust stands for a file's owner. Links in the directories above
// are the system's business and are followed as always.

#include <sys/stat.h>

#include <string>

#include "host/file_system.h"

namespace host {

struct LinkEnd {
  std::string path;  // the entry the links lead to (it may not exist)
  FileRefusal refusal = FileRefusal::kNone;  // kLinkOfAnotherUser: a link on the way was not trusted
};

// `linuxPath` with the links at its end followed under the rule.
LinkEnd FollowTrustedLinks(const std::string& linuxPath);

// What the rules find wrong with the file `st` describes at `linuxPath`.
FileRefusal RefusalOf(const struct stat& st, const std::string& linuxPath, const HandBackRules& rules);

// open(2) that never follows a link at the end of the path and never waits
// for the other end of a FIFO; interruptions retried.
int OpenWithoutFollowing(const std::string& linuxPath, int flags, mode_t mode = 0666);

// The same, following the links at the end of the path under the rule:
// -1 with EACCES for a link that is not trusted.
int OpenFollowingTrustedLinks(const std::string& linuxPath, int flags, mode_t mode = 0666);

}  // namespace host
