// PHONE.DAT of arbitrary bytes and length, then a sequence of lookups and
// writes chosen by the fuzzer. A copy of the file kept here says what every
// operation must find and what every write must leave: the one record
// written changes and nothing else does, no number is stored twice, and the
// count stays within 0..32767. No operation may fail.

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
  std::string_view Text(int16_t index) const {
    if (index < 0 || index >= Count()) return {};
    const size_t at = static_cast<size_t>(index) * kRecord;
    const uint8_t lengthByte = static_cast<uint8_t>(bytes_[at]);
    const bool unfinished = lengthByte >= 0x80 && lengthByte - 0x80 <= shared::kPhoneTextSize;
    const size_t length = unfinished ? lengthByte - 0x80u
                                     : std::min<size_t>(lengthByte, shared::kPhoneTextSize);
    return std::string_view(bytes_).substr(at + 1, length);
  }
  std::optional<int16_t> Find(std::string_view number) const {
    const int16_t count = Count();
    for (int16_t i = 0; i < count; ++i)
      if (Text(i) == number) return i;
    return std::nullopt;
  }
  void Write(int16_t index, const std::string& text) {
    std::string record(kRecord, '\0');
    const std::string stored = text.substr(0, shared::kPhoneTextSize);
    record[0] = static_cast<char>(stored.size());
    std::copy(stored.begin(), stored.end(), record.begin() + 1);
    const size_t at = static_cast<size_t>(index) * kRecord;
    if (bytes_.size() < at + kRecord) bytes_.resize(at + kRecord);
    bytes_.replace(at, kRecord, record);
  }
  shared::PhoneWrite Append(const std::string& number) {
    if (Count() >= kMaxRecords) return shared::PhoneWrite::kNoRoom;
    Write(Count(), number);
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

 private:
  std::string bytes_;
};

std::string FileBytes(const std::string& bytes, FuzzedDataProvider& provider) {
  // Now and then a long file (they are slow): the given bytes repeated (or
  // zeros) up to a chosen length around the 16-bit limit.
  if (provider.ConsumeIntegralInRange(0, 15) != 0) return bytes;
  const size_t length = provider.ConsumeIntegralInRange<size_t>(kMaxRecords * kRecord - 40, kLongFile);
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
    case 1: return std::string(model.Text(provider.ConsumeIntegralInRange<int16_t>(-1, model.Count())));
    default: return provider.ConsumeRandomLengthString(16);
  }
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

  for (int step = 0; step < 16 && provider.remaining_bytes() > 0; ++step) {
    bool wrote = false;
    switch (provider.ConsumeIntegralInRange(0, 5)) {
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
        break;
      }
      case 2: {
        const int16_t index = provider.ConsumeIntegral<int16_t>();
        const int16_t near = static_cast<int16_t>(
            provider.ConsumeIntegralInRange<int>(-2, std::min<int>(model.Count() + 1, kMaxRecords)));
        for (int16_t i : {index, near}) {
          const host::Result<std::string> text = database.RecordText(i);
          FUZZ_CHECK(text.ok() && *text == model.Text(i));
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
      default: {
        const std::string number = ChooseNumber(provider, model);
        const shared::PhoneWrite expected = model.AppendIfAbsent(number);
        const host::Result<shared::PhoneWrite> appended = database.AppendIfAbsent(number);
        FUZZ_CHECK(appended.ok() && *appended == expected);
        wrote = true;
        break;
      }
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
