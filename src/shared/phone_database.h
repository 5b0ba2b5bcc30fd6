#pragma once
// "PHONE.DAT": 13-byte records, a length byte (0-12) and 12 bytes of text.
// Record counts and indexes are 16-bit signed. The free slot is the text
// "000-000-0000".
//
// A claim the door has not finished (its upgrade not yet written) carries
// the length byte's top bit: 80h + length. Such a record reads as its text
// everywhere; only the door's eligibility lookup passes over it, and the
// door's next claim of the same number takes it over. A program that reads
// a length above 12 as 12 (earlier versions of this one) sees the usual
// 12-character number unchanged.
//
// Every operation reports a failure of the file as a DosError; the door and
// the editor decide what it means.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/file_system.h"

namespace shared {

inline constexpr int kPhoneRecordSize = 13;
inline constexpr int kPhoneTextSize = 12;
inline constexpr char kFreeSlot[] = "000-000-0000";
inline constexpr char kPhoneDatabaseName[] = "PHONE.DAT";

// What one of the writes below did.
enum class PhoneWrite {
  kWritten,
  kAlreadyThere,  // a record holds the number already: nothing written
  kNoRoom,        // 32,767 records and no free slot to take: nothing written
};

// What the door's claim of a number did.
struct PhoneClaim {
  PhoneWrite write = PhoneWrite::kNoRoom;
  int16_t index = 0;                // of the record written (kWritten)
  bool tookOverUnfinished = false;  // the record was a claim its door left unfinished
};

enum class PhoneDatabaseMode {
  kDoor,    // the file must exist
  kEditor,  // a missing file is created holding one free slot
};

class PhoneDatabase {
 public:
  explicit PhoneDatabase(host::FileSystem& files) : files_(&files) {}

  // How the writes below wait while another program holds the lock; without
  // one they wait in the system. A wait given up is kDosLockViolation.
  void SetLockWait(host::LockWait wait) { lockWait_ = std::move(wait); }

  // Opens "PHONE.DAT" in the current directory for reading and writing:
  // kDosFileNotFound for a missing file in door mode.
  host::DosError Open(PhoneDatabaseMode mode, const std::string& dosPath = kPhoneDatabaseName);
  host::DosError Close();
  bool IsOpen() const { return file_ != nullptr; }

  // Number of whole records, free slots included; a longer file counts as
  // 32,767 and adding to a database that full writes nothing.
  host::Result<int16_t> RecordCount();
  // Index of the first record whose text equals `number`, or none.
  host::Result<std::optional<int16_t>> FindPhoneNumber(const std::string& number);
  // The same among the records that are not unfinished claims.
  host::Result<std::optional<int16_t>> FindNumberInUse(const std::string& number);
  // The text of record `index` (empty when there is no such record).
  host::Result<std::string> RecordText(int16_t index);
  // Record `index` is a claim whose door has not finished it.
  host::Result<bool> RecordUnfinished(int16_t index);

  // Keeps the write lock from now until ReleaseLock (or Close), across the
  // writes below, which then take it no more.
  host::DosError HoldLock();
  host::DosError ReleaseLock();

  // The writes search again under the exclusive lock that the door nodes
  // and the editor share, so that what another program did meanwhile
  // counts.
  //
  // The door's append: the first 12 characters of `number` at index =
  // record count, unless a record holds them already. The index written,
  // when asked for, goes to *appendedAt.
  host::Result<PhoneWrite> AppendIfAbsent(const std::string& number,
                                          int16_t* appendedAt = nullptr);
  // The door's claim: as AppendIfAbsent, the record marked unfinished until
  // FinishClaim. With the lock held (HoldLock) from the claim to its finish,
  // an unfinished claim of the number that is found is one whose door went
  // without finishing: it is taken over.
  host::Result<PhoneClaim> ClaimIfAbsent(const std::string& number);
  // The claim at `index` finished: its mark cleared. False when the record
  // holds no unfinished claim of the number (nothing is written).
  host::Result<bool> FinishClaim(int16_t index, const std::string& number);
  // Takes back the door's append of `number` at `index` when what followed
  // it failed: the file is cut back when that record is still its last,
  // else the record becomes a free slot if it still holds the number.
  // False when the record holds something else by now (nothing is written).
  host::Result<bool> TakeBackAppend(int16_t index, const std::string& number);
  // The editor's add: the first free slot, else the end, unless a record
  // holds the number already.
  host::Result<PhoneWrite> StorePhoneNumber(const std::string& number);
  // The editor's delete: the first record that holds the number becomes a
  // free slot; false when none does any more.
  host::Result<bool> ClearPhoneNumber(const std::string& number);

 private:
  // visit(records, firstIndex, count) for each piece of the records in
  // turn, from the first, until it returns true or the records end.
  template <typename Visit>
  host::DosError ForEachPiece(Visit visit);
  host::Result<std::optional<int16_t>> Find(std::string_view number, bool finishedOnly);
  host::Result<std::optional<std::array<uint8_t, kPhoneRecordSize>>> ReadRecord(int16_t index);
  host::DosError WriteRecord(int16_t index, std::string_view text, bool unfinished = false);
  // The write lock is held; the index written goes to *appendedAt.
  host::Result<PhoneWrite> AppendLocked(std::string_view number, int16_t* appendedAt = nullptr,
                                        bool unfinished = false);
  // `write()` with the write lock held.
  template <typename T, typename Write>
  host::Result<T> UnderLock(Write write);

  host::FileSystem* files_;
  std::unique_ptr<host::File> file_;
  host::LockWait lockWait_;
  bool lockHeld_ = false;
};

}  // namespace shared
