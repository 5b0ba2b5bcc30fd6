#pragma once
// Phone databases for the measurements, in a directory of their own.

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// The record bytes of `count` distinct numbers ("555-000-0000" upwards); with
// `lastFree` the last record is the free slot.
std::vector<uint8_t> MakePhoneRecords(int count, bool lastFree = false);

// A new directory under $TMPDIR (or /tmp), removed with the process's other
// temporary files by the caller's choice; returns its path.
std::string MakeTempDirectory();

// Writes the records as "PHONE.DAT" in `directory`; returns the file's path.
std::string WritePhoneDatabase(const std::string& directory, const std::vector<uint8_t>& records);

// An absent number of the same form.
inline constexpr char kAbsentNumber[] = "999-999-9999";

}  // namespace bench
