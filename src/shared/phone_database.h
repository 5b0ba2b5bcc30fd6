#pragma once
// "PHONE.DAT": 13-byte records, a length byte (0-12) and 12 bytes of text.
// Record counts and indexes are 16-bit signed. The free slot is the text
// "000-000-0000".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/files.h"

namespace shared {

inline constexpr int kPhoneRecordSize = 13;
inline constexpr int kPhoneTextSize = 12;
inline constexpr char kFreeSlot[] = "000-000-0000";
inline constexpr char kPhoneDatabaseName[] = "PHONE.DAT";

enum class PhoneDatabaseMode {
  kDoor,    // the file must exist
  kEditor,  // a missing file is created holding one free slot
};

class PhoneDatabase {
 public:
  // Opens "PHONE.DAT" in the current directory for reading and writing.
  // Returns a DosError: kDosFileNotFound for a missing file in door mode.
  int Open(PhoneDatabaseMode mode, const std::string& dosPath = kPhoneDatabaseName);
  int Close();
  bool IsOpen() const { return file_.IsOpen(); }

  // Number of whole records, free slots included; a longer file counts as
  // 32,767 and adding to a database that full writes nothing.
  int16_t RecordCount();
  // Index of the first record whose text equals `number`, or none.
  std::optional<int16_t> FindPhoneNumber(const std::string& number);
  // Writes the first 12 characters of `number` at index = record count.
  void AppendPhoneNumber(const std::string& number);
  // Fills the first free slot, else appends. False when the database is
  // full (32,767 records, none free) and nothing was written.
  bool StorePhoneNumber(const std::string& number);
  // Writes the free-slot text into record `index`.
  void ClearPhoneRecord(int16_t index);
  // The text of record `index` (empty when it cannot be read).
  std::string RecordText(int16_t index);

  // For the door's append: under an exclusive lock, searches once more and
  // appends only when the number is still absent. True when it appended.
  bool AppendIfAbsent(const std::string& number);

  // I/O failures of the operations above end the program as a fatal file
  // error with the DOS number.
 private:
  std::vector<uint8_t> ReadRecords();  // all counted records, one read
  void WriteRecord(int16_t index, std::string_view text);
  bool AppendLocked(std::string_view number);  // the write lock is held

  host::DosFile file_;
};

}  // namespace shared
