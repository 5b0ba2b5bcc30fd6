/*
 * Splits the command line into options and plain parameters by way of a table. ReadDoorOptions
 * cuts an argument at its first "=", finds the row of that name and calls the row's reader, which
 * stores the value or returns false. Conditions between two options are tested after the loop, so
 * their order on the command line does not matter.
 */
#include "door/runtime/door_options.h"

#include <cstdint>
#include <optional>

#include "shared/dos_text.h"

namespace door {

namespace {

using OptionValue = std::optional<std::string>;  // none: "--name" without "="

// The value's case is ignored, though option names must match exactly: --charset=UTF-8 is taken,
// --CHARSET=utf-8 is unknown.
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

// --name alone: a switch.
template <bool DoorOptions::*kSwitch>
bool ReadSwitch(const OptionValue& value, DoorOptions& options) {
  // "--check=" is refused too: an empty value is still a value.
  if (value) return false;
  options.*kSwitch = true;
  return true;
}

// --name=TEXT, the text not empty.
template <std::string DoorOptions::*kText>
bool ReadText(const OptionValue& value, DoorOptions& options) {
  if (!value || value->empty()) return false;
  options.*kText = *value;
  return true;
}

bool ReadNode(const OptionValue& value, DoorOptions& options) {
  const std::optional<int32_t> node = value ? shared::ParseWholeNumber(*value) : std::nullopt;
  // The number is tested first, so `*value` is known to exist when its first character is read.
  // That character must be a digit, which refuses a leading sign or blank. The upper bound keeps
  // the cast below from changing the number.
  if (!node || *node < 1 || *node > INT16_MAX || (*value)[0] < '0' || (*value)[0] > '9')
    return false;
  options.node = static_cast<int16_t>(*node);
  return true;
}

struct OptionReader {
  const char* name;
  const char* takes;  // the values it takes, for the error line
  bool (*read)(const OptionValue& value, DoorOptions& options);
};

// A new option needs a field in DoorOptions and a row here. The template argument ties a shared
// reader to its field.
constexpr OptionReader kOptionReaders[] = {
    {"charset", "cp437, utf-8 or auto", ReadCharset},
    {"drop-dir", "a directory", ReadText<&DoorOptions::dropDirectory>},
    {"node", "a node number, 1-32767", ReadNode},
    {"doorsys", "no value", ReadSwitch<&DoorOptions::doorSys>},
    {"moduser", "no value", ReadSwitch<&DoorOptions::moduser>},
    {"on-result", "a command", ReadText<&DoorOptions::onResult>},
    {"diagnostics", "a file or syslog", ReadText<&DoorOptions::diagnostics>},
    {"headless", "no value", ReadSwitch<&DoorOptions::headless>},
    {"sample", "a drop file or its directory, with --check", ReadText<&DoorOptions::sample>},
    {"on-result-required", "no value", ReadSwitch<&DoorOptions::onResultRequired>},
    {"check", "no value", ReadSwitch<&DoorOptions::check>},
    {"help", "no value", ReadSwitch<&DoorOptions::help>},
    {"version", "no value", ReadSwitch<&DoorOptions::version>},
};

// A bare "--" counts as an option with an empty name and ends as unknown; "-x" is a parameter.
bool IsOption(const std::string& argument) { return argument.rfind("--", 0) == 0; }

}  // namespace

std::string ReadDoorOptions(const std::vector<std::string>& arguments, DoorOptions* options,
                            std::vector<std::string>* parameters) {
  // Only the parameters are cleared; *options keeps what it held where no argument sets it.
  parameters->clear();
  std::string firstError;
  for (const std::string& argument : arguments) {
    // The short form every program answers.
    if (argument == "-h") {
      options->help = true;
      continue;
    }
    if (!IsOption(argument)) {
      parameters->push_back(argument);
      continue;
    }
    const size_t equals = argument.find('=');
    // For "--node=5" the "=" is at 6, so the name is the 4 characters from 2 on, and the value is
    // "5". A later "=" stays in the value.
    const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const OptionValue value =
        equals == std::string::npos ? OptionValue() : OptionValue(argument.substr(equals + 1));
    const OptionReader* reader = nullptr;
    for (const OptionReader& candidate : kOptionReaders)
      if (name == candidate.name) reader = &candidate;
    std::string error;
    if (reader == nullptr)
      error = " ERROR: Unknown option '" + argument + "'!";
    else if (!reader->read(value, *options))
      error = " ERROR: Invalid option '" + argument + "' (" + reader->takes + ")!";
    // Later errors are dropped, but their arguments have been read by then.
    if (firstError.empty()) firstError = error;
  }
  if (firstError.empty() && !options->sample.empty() && !options->check)
    firstError = " ERROR: Invalid option '--sample=" + options->sample + "' (only with --check)!";
  if (firstError.empty() && options->onResultRequired && options->onResult.empty())
    firstError = " ERROR: Option '--on-result-required' needs --on-result=COMMAND!";
  return firstError;
}

}  // namespace door
