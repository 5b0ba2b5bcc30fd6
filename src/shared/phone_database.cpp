#include "shared/phone_database.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "host/program_exit.h"

namespace shared {

namespace {

using Record = std::array<uint8_t, kPhoneRecordSize>;

// Counts and indexes are 16-bit signed: the programs see the first 32,767
// records of a longer file and never write past them, so adding to a full
// database writes nothing rather than overwriting or growing what they
// cannot count.
constexpr int16_t kMaxRecords = 32767;

void Check(int dosError) {
  if (dosError != host::kDosOk) host::FatalFileError(dosError);
}

int64_t SizeOf(host::DosFile& file) {
  int64_t size = 0;
  Check(file.Size(&size));
  return size;
}

int16_t RecordsIn(int64_t size) {
  return static_cast<int16_t>(std::min<int64_t>(size / kPhoneRecordSize, kMaxRecords));
}

// The bytes after the significant characters are NUL.
Record MakeRecord(std::string_view text) {
  Record record{};
  const size_t length = std::min(text.size(), static_cast<size_t>(kPhoneTextSize));
  record[0] = static_cast<uint8_t>(length);
  std::copy_n(text.begin(), length, record.begin() + 1);
  return record;
}

// A length byte above 12 cannot be right; the record is read as its whole
// 12-byte text.
std::string_view TextOf(const uint8_t* record) {
  const size_t length = std::min<size_t>(record[0], kPhoneTextSize);
  return std::string_view(reinterpret_cast<const char*>(record + 1), length);
}

std::optional<int16_t> FindIn(const std::vector<uint8_t>& records, std::string_view number) {
  const size_t count = records.size() / kPhoneRecordSize;
  for (size_t i = 0; i < count; ++i) {
    if (TextOf(records.data() + i * kPhoneRecordSize) == number) return static_cast<int16_t>(i);
  }
  return std::nullopt;
}

// Holds the advisory write lock that the door nodes and the editor share.
class WriteLock {
 public:
  explicit WriteLock(host::DosFile& file) : file_(file) { Check(file_.LockExclusive()); }
  ~WriteLock() { file_.Unlock(); }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

 private:
  host::DosFile& file_;
};

// Creates the database holding one free slot. A file that appears in the
// meantime is left as it is: whoever made it wrote it.
int CreateDatabase(const std::string& dosPath) {
  host::DosFile file;
  const int error = file.Open(dosPath, host::OpenMode::kCreateNew);
  if (error == host::kDosFileExists) return host::kDosOk;
  if (error != host::kDosOk) return error;
  if (int lockError = file.LockExclusive()) return lockError;
  int64_t size = 0;
  if (int sizeError = file.Size(&size)) return sizeError;
  if (size == 0) {
    const Record freeSlot = MakeRecord(kFreeSlot);
    if (int writeError = file.Write(freeSlot.data(), freeSlot.size())) return writeError;
  }
  file.Unlock();
  return file.Close();
}

}  // namespace

int PhoneDatabase::Open(PhoneDatabaseMode mode, const std::string& dosPath) {
  file_.Close();
  int error = file_.Open(dosPath, host::OpenMode::kReadWrite);
  // Only a file that is not there is created; one that exists but cannot be
  // opened is never touched.
  if (error == host::kDosFileNotFound && mode == PhoneDatabaseMode::kEditor) {
    error = CreateDatabase(dosPath);
    if (error == host::kDosOk) error = file_.Open(dosPath, host::OpenMode::kReadWrite);
  }
  return error;
}

int PhoneDatabase::Close() { return file_.Close(); }

int16_t PhoneDatabase::RecordCount() { return RecordsIn(SizeOf(file_)); }

std::vector<uint8_t> PhoneDatabase::ReadRecords() {
  const int16_t count = RecordCount();
  std::vector<uint8_t> records(static_cast<size_t>(count) * kPhoneRecordSize);
  size_t got = 0;
  Check(file_.Seek(0));
  Check(file_.Read(records.data(), records.size(), &got));
  records.resize(got - got % kPhoneRecordSize);
  return records;
}

std::optional<int16_t> PhoneDatabase::FindPhoneNumber(const std::string& number) {
  return FindIn(ReadRecords(), number);
}

void PhoneDatabase::WriteRecord(int16_t index, std::string_view text) {
  const Record record = MakeRecord(text);
  Check(file_.Seek(static_cast<int64_t>(index) * kPhoneRecordSize));
  Check(file_.Write(record.data(), record.size()));
}

bool PhoneDatabase::AppendLocked(std::string_view number) {
  // At 13 x count: a trailing partial record is overwritten.
  const int64_t size = SizeOf(file_);
  const int16_t count = RecordsIn(size);
  if (count >= kMaxRecords) return false;
  const Record record = MakeRecord(number);
  Check(file_.Seek(static_cast<int64_t>(count) * kPhoneRecordSize));
  if (const int error = file_.Write(record.data(), record.size())) {
    // A record the disk could not take whole is taken back, so no torn
    // record is left at the end.
    file_.Truncate(size);
    host::FatalFileError(error);
  }
  return true;
}

void PhoneDatabase::AppendPhoneNumber(const std::string& number) {
  WriteLock lock(file_);
  AppendLocked(number);
}

bool PhoneDatabase::StorePhoneNumber(const std::string& number) {
  WriteLock lock(file_);
  if (std::optional<int16_t> slot = FindIn(ReadRecords(), kFreeSlot)) {
    WriteRecord(*slot, number);
    return true;
  }
  return AppendLocked(number);
}

void PhoneDatabase::ClearPhoneRecord(int16_t index) {
  WriteLock lock(file_);
  // Only an existing record is cleared; the file never grows here.
  if (index < 0 || index >= RecordCount()) return;
  WriteRecord(index, kFreeSlot);
}

std::string PhoneDatabase::RecordText(int16_t index) {
  if (index < 0 || index >= RecordCount()) return {};
  Record record{};
  size_t got = 0;
  Check(file_.Seek(static_cast<int64_t>(index) * kPhoneRecordSize));
  Check(file_.Read(record.data(), record.size(), &got));
  if (got < record.size()) return {};
  return std::string(TextOf(record.data()));
}

bool PhoneDatabase::AppendIfAbsent(const std::string& number) {
  WriteLock lock(file_);
  // The record holds 12 characters at most: that is what a second node
  // would have written for the same caller.
  const std::string_view stored = std::string_view(number).substr(0, kPhoneTextSize);
  if (FindIn(ReadRecords(), stored)) return false;
  return AppendLocked(stored);
}

}  // namespace shared
