// Secondary figures of looking up an absent number in a full phone
// database (32,767 records), all warm and in one process:
// shared::PhoneDatabase::FindPhoneNumber again and again on an open file,
// a memcmp scan with the number's run-time length over the same bytes
// already in memory, and one seek and one 13-byte read per record. The
// first lookup in a new process is bench_caller_paths's figure.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "phone_fixture.h"
#include "host/real_file_system.h"
#include "shared/phone_database.h"

namespace {

constexpr int kFullDatabase = 32767;

struct Fixture {
  Fixture() : records(bench::MakePhoneRecords(kFullDatabase)) {
    directory = bench::MakeTempDirectory();
    path = bench::WritePhoneDatabase(directory, records);
  }
  ~Fixture() { std::filesystem::remove_all(directory); }
  std::vector<uint8_t> records;
  std::string directory;
  std::string path;
};

Fixture& Database() {
  static Fixture fixture;
  return fixture;
}

void BM_FindPhoneNumberWarm(benchmark::State& state) {
  host::RealFileSystem files;
  shared::PhoneDatabase database(files);
  if (database.Open(shared::PhoneDatabaseMode::kDoor, Database().path) != 0) {
    state.SkipWithError("cannot open the database");
    return;
  }
  const std::string number = bench::kAbsentNumber;
  for (auto _ : state) benchmark::DoNotOptimize(database.FindPhoneNumber(number));
  (void)database.Close();
}
BENCHMARK(BM_FindPhoneNumberWarm)->Unit(benchmark::kMicrosecond);

int RunTimeLengthScan(const std::vector<uint8_t>& records, const std::string& number) {
  const size_t count = records.size() / shared::kPhoneRecordSize;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* record = records.data() + i * shared::kPhoneRecordSize;
    if (record[0] == number.size() && std::memcmp(record + 1, number.data(), number.size()) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

void BM_RunTimeLengthScanInMemory(benchmark::State& state) {
  const std::vector<uint8_t>& records = Database().records;
  const std::string number = bench::kAbsentNumber;
  for (auto _ : state) benchmark::DoNotOptimize(RunTimeLengthScan(records, number));
}
BENCHMARK(BM_RunTimeLengthScanInMemory)->Unit(benchmark::kMicrosecond);

int ScanRecordByRecord(int fd, const std::string& number) {
  uint8_t record[shared::kPhoneRecordSize];
  for (int i = 0; i < kFullDatabase; ++i) {
    lseek(fd, static_cast<off_t>(i) * shared::kPhoneRecordSize, SEEK_SET);
    if (read(fd, record, sizeof record) != static_cast<ssize_t>(sizeof record)) return -1;
    if (record[0] == number.size() && std::memcmp(record + 1, number.data(), number.size()) == 0)
      return i;
  }
  return -1;
}

void BM_SeekAndReadPerRecord(benchmark::State& state) {
  const int fd = open(Database().path.c_str(), O_RDONLY);
  const std::string number = bench::kAbsentNumber;
  for (auto _ : state) benchmark::DoNotOptimize(ScanRecordByRecord(fd, number));
  close(fd);
}
BENCHMARK(BM_SeekAndReadPerRecord)->Unit(benchmark::kMicrosecond);

}  // namespace
