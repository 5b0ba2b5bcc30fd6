#include "shared/phone_database.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace shared {

namespace {

using Record = std::array<uint8_t, kPhoneRecordSize>;

// Counts and indexes are 16-bit signed: the programs see the first 32,767
// records of a longer file and never write past them, so adding to a full
// database writes nothing rather than overwriting or growing what they
// cannot count.
constexpr int16_t kMaxRecords = 32767;

int16_t RecordsIn(int64_t size) {
  return static_cast<int16_t>(std::min<int64_t>(size / kPhoneRecordSize, kMaxRecords));
}

// The text the door's writes store and look for: a record holds 12
// characters at most, which is what a second node would have written for
// the same caller.
std::string_view Stored(const std::string& number) {
  return std::string_view(number).substr(0, kPhoneTextSize);
}

// The door's claim of a number that its upgrade has not followed yet: the
// length byte's top bit, over a length of 0 to 12 (see ClaimIfAbsent).
constexpr uint8_t kUnfinishedMark = 0x80;

bool Unfinished(const uint8_t* record) {
  return (record[0] & kUnfinishedMark) != 0 && (record[0] & ~kUnfinishedMark) <= kPhoneTextSize;
}

// The bytes after the significant characters are NUL.
Record MakeRecord(std::string_view text, bool unfinished = false) {
  Record record{};
  const size_t length = std::min(text.size(), static_cast<size_t>(kPhoneTextSize));
  record[0] = static_cast<uint8_t>(length | (unfinished ? kUnfinishedMark : 0));
  std::copy_n(text.begin(), length, record.begin() + 1);
  return record;
}

// The length of an unfinished claim is under its mark. Any other length
// byte above 12 cannot be right; the record is read as its whole 12-byte
// text.
std::string_view TextOf(const uint8_t* record) {
  const size_t length = Unfinished(record) ? record[0] & ~kUnfinishedMark
                                           : std::min<size_t>(record[0], kPhoneTextSize);
  return std::string_view(reinterpret_cast<const char*>(record + 1), length);
}

// Whether the record's text equals `number`. The usual number has all 12
// characters: the compare is then of a fixed width.
bool Holds(const uint8_t* record, std::string_view number) {
  if (number.size() == static_cast<size_t>(kPhoneTextSize))
    return std::memcmp(record + 1, number.data(), kPhoneTextSize) == 0 && TextOf(record).size() == number.size();
  return TextOf(record) == number;
}

// Which records a search counts.
enum class Counted { kAll, kFinished };

// The first of `count` records whose text equals `number`.
std::optional<size_t> FindIn(const uint8_t* records, size_t count, std::string_view number,
                             Counted counted = Counted::kAll) {
  for (size_t index = 0; index < count; ++index) {
    const uint8_t* record = records + index * kPhoneRecordSize;
    if (Holds(record, number) && (counted == Counted::kAll || !Unfinished(record))) return index;
  }
  return std::nullopt;
}

// The records are read in pieces of whole records through one buffer
// (close to 64 KB), compared while they are fresh in the cache.
constexpr size_t kRecordsPerPiece = 65536 / kPhoneRecordSize;

// Holds the advisory write lock that the door nodes and the editor share.
class WriteLock {
 public:
  WriteLock(host::File* file, const host::LockWait& wait) : file_(file) {
    error_ = file_ ? host::LockWaiting(*file_, wait) : host::kDosInvalidHandle;
  }
  ~WriteLock() {
    if (!error_) (void)file_->Unlock();
  }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;
  host::DosError error() const { return error_; }

 private:
  host::File* file_;
  host::DosError error_;
};

// Creates the database holding one free slot. A file that appears in the
// meantime is left as it is: whoever made it wrote it.
host::DosError CreateDatabase(host::FileSystem& files, const std::string& dosPath,
                              const host::LockWait& wait) {
  host::Result<std::unique_ptr<host::File>> opened = files.Open(dosPath, host::OpenMode::kCreateNew);
  if (opened.error() == host::kDosFileExists) return host::kDosOk;
  if (!opened) return opened.error();
  host::File& file = **opened;
  {
    WriteLock lock(&file, wait);
    if (lock.error()) return lock.error();
    host::Result<int64_t> size = file.Size();
    if (!size) return size.error();
    if (*size == 0) {
      const Record freeSlot = MakeRecord(kFreeSlot);
      if (host::DosError error = file.Write(freeSlot.data(), freeSlot.size())) return error;
    }
  }
  return file.Close();
}

}  // namespace

host::DosError PhoneDatabase::Open(PhoneDatabaseMode mode, const std::string& dosPath) {
  file_.reset();
  host::Result<std::unique_ptr<host::File>> opened = files_->Open(dosPath, host::OpenMode::kReadWrite);
  // Only a file that is not there is created; one that exists but cannot be
  // opened is never touched.
  if (opened.error() == host::kDosFileNotFound && mode == PhoneDatabaseMode::kEditor) {
    if (host::DosError error = CreateDatabase(*files_, dosPath, lockWait_)) return error;
    opened = files_->Open(dosPath, host::OpenMode::kReadWrite);
  }
  if (!opened) return opened.error();
  file_ = std::move(*opened);
  return host::kDosOk;
}

host::DosError PhoneDatabase::Close() {
  if (!file_) return host::kDosOk;
  lockHeld_ = false;  // closing the file lets its lock go
  const host::DosError error = file_->Close();
  file_.reset();
  return error;
}

host::Result<int16_t> PhoneDatabase::RecordCount() {
  if (!file_) return host::kDosInvalidHandle;
  host::Result<int64_t> size = file_->Size();
  if (!size) return size.error();
  return RecordsIn(*size);
}

template <typename Visit>
host::DosError PhoneDatabase::ForEachPiece(Visit visit) {
  if (!file_) return host::kDosInvalidHandle;
  // Read to the end of the file (or of the records a count can reach)
  // rather than asking for its size first: a short piece is the end, and a
  // trailing partial record is not a record.
  std::array<uint8_t, kRecordsPerPiece * kPhoneRecordSize> piece;
  size_t first = 0;  // the index of the piece's first record
  while (first < static_cast<size_t>(kMaxRecords)) {
    const size_t wanted = std::min(kRecordsPerPiece, static_cast<size_t>(kMaxRecords) - first);
    host::Result<size_t> got = file_->ReadAt(static_cast<int64_t>(first) * kPhoneRecordSize,
                                             piece.data(), wanted * kPhoneRecordSize);
    if (!got) return got.error();
    const size_t records = *got / kPhoneRecordSize;
    if (visit(piece.data(), first, records)) break;
    if (records < wanted) break;  // the end of the file
    first += records;
  }
  return host::kDosOk;
}

host::Result<std::optional<int16_t>> PhoneDatabase::Find(std::string_view number, bool finishedOnly) {
  std::optional<int16_t> found;
  const Counted counted = finishedOnly ? Counted::kFinished : Counted::kAll;
  const host::DosError error = ForEachPiece([&](const uint8_t* records, size_t first, size_t count) {
    if (std::optional<size_t> index = FindIn(records, count, number, counted))
      found = static_cast<int16_t>(first + *index);
    return found.has_value();
  });
  if (error) return error;
  return found;
}

host::Result<std::optional<int16_t>> PhoneDatabase::FindPhoneNumber(const std::string& number) {
  return Find(number, false);
}

host::Result<std::optional<int16_t>> PhoneDatabase::FindNumberInUse(const std::string& number) {
  return Find(number, true);
}

host::Result<std::optional<std::array<uint8_t, kPhoneRecordSize>>> PhoneDatabase::ReadRecord(
    int16_t index) {
  host::Result<int16_t> count = RecordCount();
  if (!count) return count.error();
  if (index < 0 || index >= *count) return std::nullopt;
  Record record{};
  host::Result<size_t> got =
      file_->ReadAt(static_cast<int64_t>(index) * kPhoneRecordSize, record.data(), record.size());
  if (!got) return got.error();
  if (*got < record.size()) return std::nullopt;
  return record;
}

host::Result<std::string> PhoneDatabase::RecordText(int16_t index) {
  host::Result<std::optional<Record>> record = ReadRecord(index);
  if (!record) return record.error();
  if (!*record) return std::string();
  return std::string(TextOf((*record)->data()));
}

host::Result<bool> PhoneDatabase::RecordUnfinished(int16_t index) {
  host::Result<std::optional<Record>> record = ReadRecord(index);
  if (!record) return record.error();
  return *record && Unfinished((*record)->data());
}

host::DosError PhoneDatabase::WriteRecord(int16_t index, std::string_view text, bool unfinished) {
  const Record record = MakeRecord(text, unfinished);
  if (host::DosError error = file_->Seek(static_cast<int64_t>(index) * kPhoneRecordSize)) return error;
  return file_->Write(record.data(), record.size());
}

host::Result<PhoneWrite> PhoneDatabase::AppendLocked(std::string_view number,
                                                      int16_t* appendedAt, bool unfinished) {
  // At 13 x count: a trailing partial record is overwritten.
  host::Result<int64_t> size = file_->Size();
  if (!size) return size.error();
  const int16_t count = RecordsIn(*size);
  if (count >= kMaxRecords) return PhoneWrite::kNoRoom;
  if (host::DosError error = WriteRecord(count, number, unfinished)) {
    // A record the disk could not take whole is taken back, so no torn
    // record is left at the end.
    (void)file_->Truncate(*size);
    return error;
  }
  if (appendedAt) *appendedAt = count;
  return PhoneWrite::kWritten;
}

template <typename T, typename Write>
host::Result<T> PhoneDatabase::UnderLock(Write write) {
  if (lockHeld_) return write();
  WriteLock lock(file_.get(), lockWait_);
  if (lock.error()) return lock.error();
  return write();
}

host::DosError PhoneDatabase::HoldLock() {
  if (!file_) return host::kDosInvalidHandle;
  if (lockHeld_) return host::kDosOk;
  if (host::DosError error = host::LockWaiting(*file_, lockWait_)) return error;
  lockHeld_ = true;
  return host::kDosOk;
}

host::DosError PhoneDatabase::ReleaseLock() {
  if (!file_ || !lockHeld_) return host::kDosOk;
  lockHeld_ = false;
  return file_->Unlock();
}

host::Result<PhoneWrite> PhoneDatabase::AppendIfAbsent(const std::string& number,
                                                        int16_t* appendedAt) {
  const std::string_view stored = Stored(number);
  return UnderLock<PhoneWrite>([&]() -> host::Result<PhoneWrite> {
    host::Result<std::optional<int16_t>> found = Find(stored, false);
    if (!found) return found.error();
    if (*found) return PhoneWrite::kAlreadyThere;
    return AppendLocked(stored, appendedAt);
  });
}

host::Result<PhoneClaim> PhoneDatabase::ClaimIfAbsent(const std::string& number) {
  const std::string_view stored = Stored(number);
  return UnderLock<PhoneClaim>([&]() -> host::Result<PhoneClaim> {
    host::Result<std::optional<int16_t>> found = Find(stored, false);
    if (!found) return found.error();
    PhoneClaim claim;
    if (*found) {
      host::Result<bool> unfinished = RecordUnfinished(**found);
      if (!unfinished) return unfinished.error();
      if (!*unfinished || !lockHeld_) {
        claim.write = PhoneWrite::kAlreadyThere;
        return claim;
      }
      // Its door held this lock until it finished: that door has gone
      // without finishing, and the claim is taken over as this one's.
      claim.write = PhoneWrite::kWritten;
      claim.index = **found;
      claim.tookOverUnfinished = true;
      return claim;
    }
    host::Result<PhoneWrite> appended = AppendLocked(stored, &claim.index, true);
    if (!appended) return appended.error();
    claim.write = *appended;
    return claim;
  });
}

host::Result<bool> PhoneDatabase::FinishClaim(int16_t index, const std::string& number) {
  const std::string_view stored = Stored(number);
  return UnderLock<bool>([&]() -> host::Result<bool> {
    host::Result<std::optional<Record>> record = ReadRecord(index);
    if (!record) return record.error();
    if (!*record || !Unfinished((*record)->data()) || TextOf((*record)->data()) != stored) return false;
    if (host::DosError error = WriteRecord(index, stored)) return error;
    return true;
  });
}

host::Result<bool> PhoneDatabase::TakeBackAppend(int16_t index, const std::string& number) {
  const std::string_view stored = Stored(number);
  return UnderLock<bool>([&]() -> host::Result<bool> {
    host::Result<int64_t> size = file_->Size();
    if (!size) return size.error();
    const int16_t count = RecordsIn(*size);
    if (index < 0 || index >= count) return false;
    host::Result<std::string> text = RecordText(index);
    if (!text) return text.error();
    if (*text != stored) return false;
    if (index + 1 == count) {
      // Cut back to what the file held before the append (a partial record
      // that was overwritten by it is not brought back).
      if (*size == static_cast<int64_t>(count) * kPhoneRecordSize) {
        if (host::DosError error = file_->Truncate(static_cast<int64_t>(index) * kPhoneRecordSize))
          return error;
        return true;
      }
    }
    if (host::DosError error = WriteRecord(index, kFreeSlot)) return error;
    return true;
  });
}

host::Result<PhoneWrite> PhoneDatabase::StorePhoneNumber(const std::string& number) {
  return UnderLock<PhoneWrite>([&]() -> host::Result<PhoneWrite> {
    // One pass: the number anywhere, and the first free slot.
    bool there = false;
    std::optional<int16_t> slot;
    const host::DosError scan = ForEachPiece([&](const uint8_t* records, size_t first, size_t count) {
      there = FindIn(records, count, number).has_value();  // an unfinished claim counts
      if (!slot) {
        if (std::optional<size_t> free = FindIn(records, count, kFreeSlot))
          slot = static_cast<int16_t>(first + *free);
      }
      return there;
    });
    if (scan) return scan;
    if (there) return PhoneWrite::kAlreadyThere;
    if (slot) {
      if (host::DosError error = WriteRecord(*slot, number)) return error;
      return PhoneWrite::kWritten;
    }
    return AppendLocked(number);
  });
}

host::Result<bool> PhoneDatabase::ClearPhoneNumber(const std::string& number) {
  return UnderLock<bool>([&]() -> host::Result<bool> {
    host::Result<std::optional<int16_t>> index = Find(number, false);
    if (!index) return index.error();
    if (!*index) return false;
    if (host::DosError error = WriteRecord(**index, kFreeSlot)) return error;
    return true;
  });
}

}  // namespace shared
