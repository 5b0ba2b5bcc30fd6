// PHONE.DAT of arbitrary bytes and length, then a sequence of lookups and
// writes chosen by the fuzzer: the editor's, and the door's claim of a
// number, its finish, its take-back, and the take-over of a claim whose
// door went (the database closed and opened again between). A copy of the
// file kept here says what every operation must find and what every write
// must leave: the one record written changes and nothing else does, no
// number is stored twice, an unfinished claim is taken over only under the
// lock held from claim to finish, and the count stays within 0..32767. No
// operation may fail.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "host/real_file_system.h"
#include "shared/phone_database.h"

namespace {

// One length byte followed by text space. Model relies on the record being at least one byte
// larger than the text size, since text starts at offset 1.
constexpr size_t kRecord = shared::kPhoneRecordSize;
constexpr int64_t kMaxRecords = 32767;
// Enough bytes for more records than the 16-bit count can hold.
constexpr size_t kLongFile = (kMaxRecords + 2) * kRecord + 5;

class Model {
 public:
  explicit Model(std::string bytes) : bytes_(std::move(bytes)) {}
  const std::string& Bytes() const { return bytes_; }

  int16_t Count() const {
    return static_cast<int16_t>(std::min<int64_t>(bytes_.size() / kRecord, kMaxRecords));
  }
  // 80h + 0 to 12 is an unfinished claim of that length; any other length
  // byte above 12 stands for the whole 12 characters.
  bool Unfinished(int16_t index) const {
    if (index < 0 || index >= Count()) return false;
    const uint8_t lengthByte = static_cast<uint8_t>(bytes_[static_cast<size_t>(index) * kRecord]);
    return lengthByte >= 0x80 && lengthByte - 0x80 <= shared::kPhoneTextSize;
  }
  std::string_view Text(int16_t index) const {
    if (index < 0 || index >= Count()) return {};
    const size_t at = static_cast<size_t>(index) * kRecord;
    const uint8_t lengthByte = static_cast<uint8_t>(bytes_[at]);
    const size_t length = Unfinished(index) ? lengthByte - 0x80u
                                            : std::min<size_t>(lengthByte, shared::kPhoneTextSize);
    return std::string_view(bytes_).substr(at + 1, length);
  }
  std::optional<int16_t> Find(std::string_view number, bool finishedOnly = false) const {
    const int16_t count = Count();
    for (int16_t i = 0; i < count; ++i)
      if (Text(i) == number && !(finishedOnly && Unfinished(i))) return i;
    return std::nullopt;
  }
  void Write(int16_t index, const std::string& text, bool unfinished = false) {
    std::string record(kRecord, '\0');
    const std::string stored = text.substr(0, shared::kPhoneTextSize);
    record[0] = static_cast<char>(stored.size() | (unfinished ? 0x80u : 0u));
    std::copy(stored.begin(), stored.end(), record.begin() + 1);
    const size_t at = static_cast<size_t>(index) * kRecord;
    if (bytes_.size() < at + kRecord) bytes_.resize(at + kRecord);
    bytes_.replace(at, kRecord, record);
  }
  shared::PhoneWrite Append(const std::string& number, bool unfinished = false) {
    if (Count() >= kMaxRecords) return shared::PhoneWrite::kNoRoom;
    Write(Count(), number, unfinished);
    return shared::PhoneWrite::kWritten;
  }
  shared::PhoneWrite AppendIfAbsent(const std::string& number) {
    const std::string stored = number.substr(0, shared::kPhoneTextSize);
    return Find(stored) ? shared::PhoneWrite::kAlreadyThere : Append(stored);
  }
  shared::PhoneWrite Store(const std::string& number) {
    if (Find(number)) return shared::PhoneWrite::kAlreadyThere;
    if (std::optional<int16_t> slot = Find(shared::kFreeSlot)) {
      Write(*slot, number);
      return shared::PhoneWrite::kWritten;
    }
    return Append(number);
  }
  bool Clear(const std::string& number) {
    const std::optional<int16_t> index = Find(number);
    if (index) Write(*index, shared::kFreeSlot);
    return index.has_value();
  }
  // The first record holding the number decides: a finished one, or an
  // unfinished one without the lock held, is the number in use; an
  // unfinished one under the lock was left by a door that went, and
  // becomes this claim, unchanged.
  shared::PhoneClaim Claim(const std::string& number) {
    const std::string stored = number.substr(0, shared::kPhoneTextSize);
    shared::PhoneClaim claim;
    if (const std::optional<int16_t> found = Find(stored)) {
      if (!Unfinished(*found) || !lockHeld) {
        claim.write = shared::PhoneWrite::kAlreadyThere;
        return claim;
      }
      claim = {shared::PhoneWrite::kWritten, *found, true};
      return claim;
    }
    claim.index = Count();
    claim.write = Append(stored, true);
    if (claim.write != shared::PhoneWrite::kWritten) claim.index = 0;
    return claim;
  }
  bool FinishClaim(int16_t index, const std::string& number) {
    const std::string stored = number.substr(0, shared::kPhoneTextSize);
    if (!Unfinished(index) || Text(index) != stored) return false;
    Write(index, stored);
    return true;
  }
  // The last record of a file of whole records is cut off; any other
  // record becomes a free slot.
  bool TakeBackAppend(int16_t index, const std::string& number) {
    const std::string stored = number.substr(0, shared::kPhoneTextSize);
    const int16_t count = Count();
    if (index < 0 || index >= count || Text(index) != stored) return false;
    if (index + 1 == count && bytes_.size() == static_cast<size_t>(count) * kRecord)
      bytes_.resize(static_cast<size_t>(index) * kRecord);
    else
      Write(index, shared::kFreeSlot);
    return true;
  }

  bool lockHeld = false;  // the database's HoldLock, until ReleaseLock or Close

 private:
  std::string bytes_;
};

std::string FileBytes(const std::string& bytes, FuzzedDataProvider& provider) {
  // Now and then a long file (they are slow): the given bytes repeated (or
  // zeros) up to a chosen length around the 16-bit limit.
  if (provider.ConsumeIntegralInRange(0, 15) != 0) return bytes;
  // The range starts a little below 32767 records and ends two records and 5 bytes above, so both
  // sides of the limit and partial tails occur.
  const size_t length = provider.ConsumeIntegralInRange<size_t>(kMaxRecords * kRecord - 40, kLongFile);
  // Doubling an empty string would never reach the length.
  if (bytes.empty()) return std::string(length, '\0');
  std::string file = bytes;
  while (file.size() < length) file += file;
  file.resize(length);
  return file;
}

// Numbers as callers type them, free slots, and odd ones.
std::string ChooseNumber(FuzzedDataProvider& provider, const Model& model) {
  switch (provider.ConsumeIntegralInRange(0, 3)) {
    case 0: return shared::kFreeSlot;
    // Both ends of the range, -1 and Count(), lie outside the file and give an empty number. The
    // copy is needed because the view would not survive the model's next write.
    case 1: return std::string(model.Text(provider.ConsumeIntegralInRange<int16_t>(-1, model.Count())));
    default: return provider.ConsumeRandomLengthString(16);
  }
}

// The record a claim was made at, one near the end, or any index.
int16_t ChooseIndex(FuzzedDataProvider& provider, const Model& model, int16_t claimed) {
  switch (provider.ConsumeIntegralInRange(0, 2)) {
    case 0: return claimed;
    case 1: return static_cast<int16_t>(provider.ConsumeIntegralInRange<int>(-1, model.Count()));
    default: return provider.ConsumeIntegral<int16_t>();
  }
}

bool SameClaim(const shared::PhoneClaim& a, const shared::PhoneClaim& b) {
  return a.write == b.write && a.index == b.index && a.tookOverUnfinished == b.tookOverUnfinished;
}

void Run(FuzzedDataProvider& provider) {
  const fuzz_support::ScratchDirectory& scratch = fuzz_support::ScratchDirectory::Get();
  const std::string given = provider.ConsumeRandomLengthString(4 * kRecord * 8);
  const std::string path = (scratch.Path() / shared::kPhoneDatabaseName).string();
  host::RealFileSystem files;
  shared::PhoneDatabase database(files);
  Model model("");

  if (provider.ConsumeIntegralInRange(0, 7) == 0) {
    // No file: the editor makes one holding a free slot.
    scratch.Empty();
    FUZZ_CHECK(database.Open(shared::PhoneDatabaseMode::kDoor, path) == host::kDosFileNotFound);
    FUZZ_CHECK(database.Open(shared::PhoneDatabaseMode::kEditor, path) == host::kDosOk);
    model.Write(0, shared::kFreeSlot);
    FUZZ_CHECK(scratch.Read(shared::kPhoneDatabaseName) == model.Bytes());
  } else {
    model = Model(FileBytes(given, provider));
    scratch.Write(shared::kPhoneDatabaseName, model.Bytes());
    FUZZ_CHECK(database.Open(shared::PhoneDatabaseMode::kDoor, path) == host::kDosOk);
  }

  // The claim's number and index, as the door keeps them to its finish.
  std::string claimedNumber;
  int16_t claimedIndex = 0;
  for (int step = 0; step < 16 && provider.remaining_bytes() > 0; ++step) {
    bool wrote = false;
    const int operation = provider.ConsumeIntegralInRange(0, 10);
    switch (operation) {
      case 0: {
        const int16_t count = database.RecordCount().value_or(-1);
        FUZZ_CHECK(count >= 0 && count <= kMaxRecords);
        FUZZ_CHECK(count == model.Count());
        break;
      }
      case 1: {
        const std::string number = ChooseNumber(provider, model);
        const host::Result<std::optional<int16_t>> found = database.FindPhoneNumber(number);
        FUZZ_CHECK(found.ok() && *found == model.Find(number));
        const host::Result<std::optional<int16_t>> inUse = database.FindNumberInUse(number);
        FUZZ_CHECK(inUse.ok() && *inUse == model.Find(number, true));
        break;
      }
      case 2: {
        const int16_t index = provider.ConsumeIntegral<int16_t>();
        const int16_t near = static_cast<int16_t>(
            provider.ConsumeIntegralInRange<int>(-2, std::min<int>(model.Count() + 1, kMaxRecords)));
        for (int16_t i : {index, near}) {
          const host::Result<std::string> text = database.RecordText(i);
          FUZZ_CHECK(text.ok() && *text == model.Text(i));
          const host::Result<bool> unfinished = database.RecordUnfinished(i);
          FUZZ_CHECK(unfinished.ok() && *unfinished == model.Unfinished(i));
        }
        break;
      }
      case 3: {
        const std::string number = ChooseNumber(provider, model);
        const shared::PhoneWrite expected = model.Store(number);
        const host::Result<shared::PhoneWrite> stored = database.StorePhoneNumber(number);
        FUZZ_CHECK(stored.ok() && *stored == expected);
        wrote = true;
        break;
      }
      case 4: {
        const std::string number = ChooseNumber(provider, model);
        const bool expected = model.Clear(number);
        const host::Result<bool> cleared = database.ClearPhoneNumber(number);
        FUZZ_CHECK(cleared.ok() && *cleared == expected);
        wrote = true;
        break;
      }
      case 5: {
        const std::string number = ChooseNumber(provider, model);
        const shared::PhoneWrite expected = model.AppendIfAbsent(number);
        const host::Result<shared::PhoneWrite> appended = database.AppendIfAbsent(number);
        FUZZ_CHECK(appended.ok() && *appended == expected);
        wrote = true;
        break;
      }
      case 6:
        if (model.lockHeld) {
          FUZZ_CHECK(database.ReleaseLock() == host::kDosOk);
        } else {
          FUZZ_CHECK(database.HoldLock() == host::kDosOk);
        }
        model.lockHeld = !model.lockHeld;
        break;
      case 7: {
        // Half the time the number of the last claim again: a door that
        // went and the next one that claims it.
        claimedNumber = provider.ConsumeBool() ? claimedNumber : ChooseNumber(provider, model);
        const shared::PhoneClaim expected = model.Claim(claimedNumber);
        const host::Result<shared::PhoneClaim> claim = database.ClaimIfAbsent(claimedNumber);
        FUZZ_CHECK(claim.ok() && SameClaim(*claim, expected));
        claimedIndex = claim->index;
        wrote = true;
        break;
      }
      case 8:
      case 9: {
        // The claim finished, or taken back after a failure.
        const bool finish = operation == 8;
        const int16_t index = ChooseIndex(provider, model, claimedIndex);
        const std::string number = provider.ConsumeBool() ? claimedNumber : ChooseNumber(provider, model);
        const bool expected = finish ? model.FinishClaim(index, number) : model.TakeBackAppend(index, number);
        const host::Result<bool> done =
            finish ? database.FinishClaim(index, number) : database.TakeBackAppend(index, number);
        FUZZ_CHECK(done.ok() && *done == expected);
        wrote = true;
        break;
      }
      default:
        // The door goes (its lock with it) and another program opens the
        // database.
        FUZZ_CHECK(database.Close() == host::kDosOk);
        FUZZ_CHECK(database.Open(shared::PhoneDatabaseMode::kDoor, path) == host::kDosOk);
        model.lockHeld = false;
        break;
    }
    if (wrote) FUZZ_CHECK(scratch.Read(shared::kPhoneDatabaseName) == model.Bytes());
  }
  FUZZ_CHECK(database.Close() == host::kDosOk);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  Run(provider);
  return 0;
}
