// The door's PHONE.DAT lookup, each measurement in a new process of
// bench_first_lookup, at 1k, 8k and 32k records.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "board.h"
#include "figures.h"
#include "phone_fixture.h"
#include "samples.h"
#include "shared/phone_database.h"

namespace bench {

namespace {

constexpr double kUs = 1e-3;  // nanoseconds to microseconds

// Runs `bench_first_lookup what [after]` in `directory`; the nanoseconds it
// printed.
double Measure(const Paths& paths, const std::string& directory, const char* what,
               const char* after = nullptr) {
  int ends[2];
  // Both ends close on exec, so the child keeps just the copy that Spawn puts on its descriptor 1.
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  SpawnRequest request;
  request.argv = {paths.Program("bench_first_lookup"), what};
  if (after) request.argv.push_back(after);
  request.directory = directory;
  request.descriptors = {{ends[1], 1}};
  const pid_t pid = Spawn(request);
  // While the driver held this write end, the read below would never return 0 once the child is
  // done.
  close(ends[1]);
  // Zero-filled and read to at most 63 bytes, so strtod finds a terminator.
  char text[64] = {};
  size_t got = 0;
  // A pipe may deliver the number in pieces; reading goes on until end of file or a full buffer,
  // and the child is waited for after that.
  for (ssize_t n; got < sizeof text - 1 && (n = read(ends[0], text + got, sizeof text - 1 - got)) > 0;)
    got += static_cast<size_t>(n);
  close(ends[0]);
  const Ended ended = WaitFor(pid);
  // A program that fails or prints nothing stops the figure instead of adding a 0 to the samples.
  if (ended.status != 0 || got == 0) throw std::runtime_error(std::string("bench_first_lookup ") + what);
  return std::strtod(text, nullptr);
}

}  // namespace

void LookupFigure(const Paths& paths, int runs) {
  std::printf("lookup: an absent number in PHONE.DAT, each figure in a new process\n");
  for (int records : {1000, 8000, 32767}) {
    const std::string directory = paths.work + "/lookup-" + std::to_string(records);
    // The result is ignored, so a directory left by an earlier run is used again.
    mkdir(directory.c_str(), 0755);
    // Needed here for the size printed below: 32767 records of 13 bytes are 425971.
    const std::vector<uint8_t> bytes = MakePhoneRecords(records);
    WriteBoard(directory, "", records);  // PHONE.DAT of these records, and a DOOR.SYS
    std::printf(" %d records (%zu bytes; load %.1f)\n", records, bytes.size(), LoadAverage());
    Samples first, read, firstAfter, readAfter, warm, compare;
    // Each round takes one sample of all four, so a change in load falls on figure and peer alike.
    for (int i = 0; i < runs; ++i) {  // interleaved
      first.Add(Measure(paths, directory, "first"));
      read.Add(Measure(paths, directory, "read"));
      firstAfter.Add(Measure(paths, directory, "first", "after-door-sys"));
      readAfter.Add(Measure(paths, directory, "read", "after-door-sys"));
    }
    // Fewer rounds, but at least three: 20 runs give 4, 10 give 3.
    for (int i = 0; i < std::max(3, runs / 5); ++i) {
      warm.Add(Measure(paths, directory, "warm"));
      compare.Add(Measure(paths, directory, "compare"));
    }
    PrintPaired("first lookup (open, find, close)", first, "one sequential read (64 KB pieces)", read,
                kUs, "us");
    PrintPaired("the same after DOOR.SYS, as in the door", firstAfter,
                "the read after DOOR.SYS read the same way", readAfter, kUs, "us");
    PrintPaired("warm lookup (fastest of 200)", warm, "fixed 13-byte compare in memory", compare, kUs,
                "us");
  }
}

}  // namespace bench
