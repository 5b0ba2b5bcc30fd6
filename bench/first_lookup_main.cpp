// One measurement in a process of its own, printed in nanoseconds:
//   bench_first_lookup first   the door's lookup of an absent number in
//                              PHONE.DAT (open, find, close), the first the
//                              process does, as in the door
//   bench_first_lookup read    one sequential read of PHONE.DAT in 64 KB
//                              pieces (open, read, close)
//   bench_first_lookup warm    the same lookup again and again: the fastest
//   bench_first_lookup compare a fixed 13-byte compare of every record of
//                              the file's bytes in memory: the fastest
// PHONE.DAT is taken from the current directory. With a second parameter
// `after-door-sys`, first and read measure the second file the process
// reads: DOOR.SYS is read before the clock starts, by the lookup's side as
// the door reads it just before its lookup (opened, read whole, closed
// through the door's file system), by the read's side with its own
// sequential read.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "phone_fixture.h"
#include "process.h"
#include "host/real_file_system.h"
#include "shared/dos_text.h"
#include "shared/phone_database.h"

namespace {

constexpr int kRepeats = 200;

constexpr char kDoorSys[] = "DOOR.SYS";

// What the door does just before its lookup: it reads the door
// information file whole.
bool ReadDoorSysAsTheDoor() {
  host::RealFileSystem files;
  shared::DosTextReader reader;
  return reader.Load(files, kDoorSys) == host::kDosOk && !reader.AtEnd();
}

double FirstLookup() {
  const double start = bench::Now();
  host::RealFileSystem files;
  shared::PhoneDatabase database(files);
  if (database.Open(shared::PhoneDatabaseMode::kDoor) != 0) return -1;
  const bool found = database.FindPhoneNumber(bench::kAbsentNumber).value_or(std::nullopt).has_value();
  (void)database.Close();
  const double elapsed = bench::Now() - start;
  return found ? -1 : elapsed;
}

// The bytes of the file, read in 64 KB pieces (open, read, close).
size_t ReadWhole(const char* name) {
  static char piece[64 << 10];
  const int fd = open(name, O_RDONLY);
  if (fd < 0) return 0;
  size_t total = 0;
  for (ssize_t got; (got = read(fd, piece, sizeof piece)) > 0;) total += static_cast<size_t>(got);
  close(fd);
  return total;
}

double SequentialRead() {
  const double start = bench::Now();
  const size_t total = ReadWhole(shared::kPhoneDatabaseName);
  const double elapsed = bench::Now() - start;
  return total ? elapsed : -1;
}

double WarmLookup() {
  host::RealFileSystem files;
  shared::PhoneDatabase database(files);
  if (database.Open(shared::PhoneDatabaseMode::kDoor) != 0) return -1;
  double fastest = 1e9;
  for (int i = 0; i < kRepeats; ++i) {
    const double start = bench::Now();
    const bool found = database.FindPhoneNumber(bench::kAbsentNumber).value_or(std::nullopt).has_value();
    fastest = std::min(fastest, bench::Now() - start);
    if (found) return -1;
  }
  (void)database.Close();
  return fastest;
}

// The record the number would be: its length byte and its 12 characters.
int FixedCompare(const std::vector<uint8_t>& bytes, const uint8_t (&record)[shared::kPhoneRecordSize]) {
  const size_t count = bytes.size() / shared::kPhoneRecordSize;
  for (size_t i = 0; i < count; ++i)
    if (std::memcmp(bytes.data() + i * shared::kPhoneRecordSize, record, sizeof record) == 0)
      return static_cast<int>(i);
  return -1;
}

double Compare() {
  std::vector<uint8_t> bytes(1 << 20);
  const int fd = open(shared::kPhoneDatabaseName, O_RDONLY);
  const ssize_t got = fd < 0 ? -1 : read(fd, bytes.data(), bytes.size());
  if (got <= 0) return -1;
  close(fd);
  bytes.resize(static_cast<size_t>(got));
  uint8_t record[shared::kPhoneRecordSize] = {shared::kPhoneTextSize};
  std::memcpy(record + 1, bench::kAbsentNumber, shared::kPhoneTextSize);
  double fastest = 1e9;
  for (int i = 0; i < kRepeats; ++i) {
    const double start = bench::Now();
    const int found = FixedCompare(bytes, record);
    fastest = std::min(fastest, bench::Now() - start);
    if (found >= 0) return -1;
  }
  return fastest;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc >= 2 ? argv[1] : "";
  const bool afterDoorSys = argc == 3 && std::string(argv[2]) == "after-door-sys";
  if (argc > 3 || (argc == 3 && (!afterDoorSys || (what != "first" && what != "read")))) return 2;
  if (afterDoorSys && !(what == "first" ? ReadDoorSysAsTheDoor() : ReadWhole(kDoorSys) > 0)) return 1;
  double seconds = -1;
  if (what == "first") seconds = FirstLookup();
  else if (what == "read") seconds = SequentialRead();
  else if (what == "warm") seconds = WarmLookup();
  else if (what == "compare") seconds = Compare();
  else {
    std::fprintf(stderr, "usage: %s first|read [after-door-sys] | warm|compare\n", argv[0]);
    return 2;
  }
  if (seconds < 0) return 1;
  std::printf("%.0f\n", seconds * 1e9);
  return 0;
}
