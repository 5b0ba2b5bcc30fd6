/*
 * Builds phone records as raw bytes: a length byte, the number, then fill up to 13 bytes.
 */
#include "support/phone_records.h"

namespace testing_support {

std::string PhoneRecord(const std::string& number, char fill) {
  std::string record(13, fill);
  record[0] = static_cast<char>(number.size());
  // Up to 12 characters keep the size at 13: "555" gives a 3, the digits and nine fill characters.
  record.replace(1, number.size(), number);
  return record;
}

std::string PhoneRecords(const std::vector<std::string>& numbers) {
  std::string bytes;
  for (const std::string& number : numbers) bytes += PhoneRecord(number);
  return bytes;
}

}  // namespace testing_support
