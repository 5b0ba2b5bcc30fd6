/*
 * Builds phone databases for the measurements: records are made in memory, a temporary directory
 * is made for them, and the bytes are written out unchanged. A record is a length byte followed by
 * text of fixed size.
 */
#include "phone_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "shared/phone_database.h"

namespace bench {

std::vector<uint8_t> MakePhoneRecords(int count, bool lastFree) {
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(count) * shared::kPhoneRecordSize);
  for (int i = 0; i < count; ++i) {
    char text[16];
    if (lastFree && i == count - 1) {
      std::snprintf(text, sizeof text, "%s", shared::kFreeSlot);
    } else {
      // Record 12345 becomes "555-001-2345"; quotient and remainder together keep the numbers
      // distinct.
      std::snprintf(text, sizeof text, "555-%03d-%04d", i / 10000, i % 10000);
    }
    bytes.push_back(shared::kPhoneTextSize);
    bytes.insert(bytes.end(), text, text + shared::kPhoneTextSize);
  }
  return bytes;
}

std::string MakeTempDirectory() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/tollmark-bench-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern is then the path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

std::string WritePhoneDatabase(const std::string& directory, const std::vector<uint8_t>& records) {
  const std::string path = directory + "/" + shared::kPhoneDatabaseName;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw std::runtime_error("cannot write " + path);
  std::fwrite(records.data(), 1, records.size(), file);
  std::fclose(file);
  return path;
}

}  // namespace bench
