#pragma once
// "PHONE.DAT" as bytes, for the tests to write and compare.

#include <string>
#include <vector>

namespace testing_support {

// One 13-byte record: the length, the number, then `fill` (NUL as the
// programs write it; anything else as another program may leave it).
std::string PhoneRecord(const std::string& number, char fill = '\0');
// The records of the numbers, one after the other.
std::string PhoneRecords(const std::vector<std::string>& numbers);

}  // namespace testing_support
