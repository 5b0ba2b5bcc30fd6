#pragma once
// "PHONE.DAT": 13-byte records, a length byte (0-12) and 12 bytes of text.
// Record counts and indexes are 16-bit signed. The free slot is the text
// "000-000-0000".
//
// Every operation reports a failure of the file as a DosError; the door and
// the editor decide what it means.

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

enum class PhoneDatabaseMode {
  kDoor,    // the file must exist
  kEditor,  // a missing file is created holding one free slot
};

class PhoneDatabase {
 public:
  explicit PhoneDatabase(host::FileSystem& files) : files_(&files) {}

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
  // The text of record `index` (empty when there is no such record).
  host::Result<std::string> RecordText(int16_t index);

  // The writes search again under the exclusive lock that the door nodes
  // and the editor share, so that what another program did meanwhile
  // counts.
  //
  // The door's append: the first 12 characters of `number` at index =
  // record count, unless a record holds them already. The index written,
  // when asked for, goes to *appendedAt.
  host::Result<PhoneWrite> AppendIfAbsent(const std::string& number,
                                          int16_t* appendedAt = nullptr);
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
  host::Result<std::optional<int16_t>> Find(std::string_view number);
  host::DosError WriteRecord(int16_t index, std::string_view text);
  // The write lock is held; the index written goes to *appendedAt.
  host::Result<PhoneWrite> AppendLocked(std::string_view number, int16_t* appendedAt = nullptr);
  // `write()` with the write lock held.
  template <typename T, typename Write>
  host::Result<T> UnderLock(Write write);

  host::FileSystem* files_;
  std::unique_ptr<host::File> file_;
};

}  // namespace shared
