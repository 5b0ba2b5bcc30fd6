#include "door/runtime/door_options.h"

#include <optional>

#include "shared/dos_text.h"

namespace door {

namespace {

using OptionValue = std::optional<std::string>;  // none: "--name" without "="

bool ReadCharset(const OptionValue& value, DoorOptions& options) {
  if (!value) return false;
  const std::string name = shared::UpperCaseText(*value);
  if (name == "CP437")
    options.charset = CallerCharset::kCp437;
  else if (name == "UTF-8")
    options.charset = CallerCharset::kUtf8;
  else if (name == "AUTO")
    options.charset = CallerCharset::kAuto;
  else
    return false;
  return true;
}

struct OptionReader {
  const char* name;
  const char* takes;  // the values it takes, for the error line
  bool (*read)(const OptionValue& value, DoorOptions& options);
};

constexpr OptionReader kOptionReaders[] = {
    {"charset", "cp437, utf-8 or auto", ReadCharset},
};

bool IsOption(const std::string& argument) { return argument.rfind("--", 0) == 0; }

}  // namespace

std::string ReadDoorOptions(const std::vector<std::string>& arguments, DoorOptions* options,
                            std::vector<std::string>* parameters) {
  parameters->clear();
  for (const std::string& argument : arguments) {
    if (!IsOption(argument)) {
      parameters->push_back(argument);
      continue;
    }
    const size_t equals = argument.find('=');
    const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const OptionValue value =
        equals == std::string::npos ? OptionValue() : OptionValue(argument.substr(equals + 1));
    const OptionReader* reader = nullptr;
    for (const OptionReader& candidate : kOptionReaders)
      if (name == candidate.name) reader = &candidate;
    if (reader == nullptr) return " ERROR: Unknown option '" + argument + "'!";
    if (!reader->read(value, *options))
      return " ERROR: Invalid option '" + argument + "' (" + reader->takes + ")!";
  }
  return "";
}

}  // namespace door
