// The door's options: "--name=value" anywhere on the command line, the
// other arguments keeping their places as the door's parameters.

#include "door/runtime/door_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using door::CallerCharset;

// One command line and what reading it must give. Where error is set, the loop stops after
// comparing it, so the parameters and charset of such a row are only placeholders.
struct Case {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> parameters;
  CallerCharset charset;
  std::string error;  // after character 254; empty when all was read
};

TEST(DoorOptionsTest, OptionsComeOutWhereverTheyStandAndTheParametersKeepTheirOrder) {
  // Rows without a charset option expect kCp437, the default. Option names must match in their
  // exact letter case while charset values need not: "--charset=UTF-8" is read, "--CHARSET=utf-8"
  // is unknown. A known option with a bad value gets the "Invalid option" text, which lists the
  // values it takes.
  const Case table[] = {
      {"no options", {"TMARK.CFG", "/L"}, {"TMARK.CFG", "/L"}, CallerCharset::kCp437, ""},
      {"nothing at all", {}, {}, CallerCharset::kCp437, ""},
      {"before the configuration", {"--charset=utf-8", "TMARK.CFG", "/L"}, {"TMARK.CFG", "/L"},
       CallerCharset::kUtf8, ""},
      {"between the parameters", {"TMARK.CFG", "--charset=auto", "5"}, {"TMARK.CFG", "5"},
       CallerCharset::kAuto, ""},
      {"after them", {"TMARK.CFG", "7", "--charset=cp437"}, {"TMARK.CFG", "7"},
       CallerCharset::kCp437, ""},
      {"values in any letter case", {"--charset=UTF-8", "C.CFG"}, {"C.CFG"}, CallerCharset::kUtf8,
       ""},
      {"the last of two counts", {"--charset=utf-8", "C.CFG", "--charset=Auto"}, {"C.CFG"},
       CallerCharset::kAuto, ""},
      {"a single dash is a parameter", {"C.CFG", "-charset=utf-8"}, {"C.CFG", "-charset=utf-8"},
       CallerCharset::kCp437, ""},
      {"an unknown option", {"C.CFG", "--colour=red"}, {}, CallerCharset::kCp437,
       " ERROR: Unknown option '--colour=red'!"},
      {"an option in capitals is unknown", {"--CHARSET=utf-8"}, {}, CallerCharset::kCp437,
       " ERROR: Unknown option '--CHARSET=utf-8'!"},
      {"two dashes alone", {"C.CFG", "--"}, {}, CallerCharset::kCp437,
       " ERROR: Unknown option '--'!"},
      {"a value the option does not take", {"C.CFG", "--charset=latin1"}, {},
       CallerCharset::kCp437, " ERROR: Invalid option '--charset=latin1' (cp437, utf-8 or auto)!"},
      {"no value", {"--charset", "C.CFG"}, {}, CallerCharset::kCp437,
       " ERROR: Invalid option '--charset' (cp437, utf-8 or auto)!"},
      {"an empty value", {"--charset=", "C.CFG"}, {}, CallerCharset::kCp437,
       " ERROR: Invalid option '--charset=' (cp437, utf-8 or auto)!"},
      {"utf8 without its dash", {"--charset=utf8"}, {}, CallerCharset::kCp437,
       " ERROR: Invalid option '--charset=utf8' (cp437, utf-8 or auto)!"},
  };
  for (const Case& c : table) {
    // Fresh for each row, as a row without the option checks the default and must not see the
    // charset of the row before.
    door::DoorOptions options;
    std::vector<std::string> parameters;
    const std::string error = door::ReadDoorOptions(c.arguments, &options, &parameters);
    EXPECT_EQ(error, c.error) << c.name;
    if (!c.error.empty()) continue;
    EXPECT_EQ(parameters, c.parameters) << c.name;
    EXPECT_EQ(options.charset, c.charset) << c.name;
  }
}

}  // namespace

// The options of the Linux BBS setups, each as it is read and as it is
// refused.
TEST(DoorOptionsTest, BbsOptionsTakeWhatTheirValuesSay) {
  // All these options go into a single call with the two parameters between them, so an option
  // that took its neighbour as its value would show up as a missing "TMARK.CFG" or "/L".
  door::DoorOptions options;
  std::vector<std::string> parameters;
  // Two options here depend on others: --on-result-required needs --on-result, and --sample needs
  // --check. --check stands after --sample, so that rule can be applied only once the whole line
  // is read. An assertion, as the fields below mean nothing after a refusal.
  ASSERT_EQ(door::ReadDoorOptions({"--drop-dir=/sbbs/node1/", "--node=12", "TMARK.CFG", "--doorsys",
                                   "--moduser", "--on-result=./told.sh \"$TMARK_OUTCOME\"", "/L",
                                   "--on-result-required", "--diagnostics=/var/log/tmark.log",
                                   "--headless", "--sample=/usr/share/doc/tollmark/wwiv/", "--check",
                                   "--help", "--version"},
                                  &options, &parameters),
            "");
  EXPECT_EQ(parameters, (std::vector<std::string>{"TMARK.CFG", "/L"}));
  EXPECT_EQ(options.dropDirectory, "/sbbs/node1/");
  EXPECT_EQ(options.node, 12);
  EXPECT_TRUE(options.doorSys);
  EXPECT_TRUE(options.moduser);
  // The command is kept as typed, with its quotes and the variable's name not replaced by a value.
  EXPECT_EQ(options.onResult, "./told.sh \"$TMARK_OUTCOME\"");
  EXPECT_TRUE(options.onResultRequired);
  EXPECT_TRUE(options.check && options.help && options.version);
  EXPECT_EQ(options.diagnostics, "/var/log/tmark.log");
  EXPECT_TRUE(options.headless);
  EXPECT_EQ(options.sample, "/usr/share/doc/tollmark/wwiv/");

  // Without them, nothing is switched on.
  const door::DoorOptions none;
  EXPECT_EQ(none.dropDirectory, "");
  // 0 lies outside the accepted 1-32767, so it can stand for "no node given" without clashing with
  // a real node.
  EXPECT_EQ(none.node, 0);
  EXPECT_FALSE(none.doorSys || none.moduser || none.onResultRequired || none.check || none.help ||
               none.version || none.headless);
  EXPECT_EQ(none.onResult, "");
  EXPECT_EQ(none.diagnostics, "");
  EXPECT_EQ(none.sample, "");

  // Each argument with the text expected in the brackets of its error. The node rows try both
  // edges, 0 and 32768, and forms that a looser number reader might take: a plus sign, "$A" and a
  // blank after the digit. Switches refuse even an empty value, as in "--moduser=".
  const std::pair<const char*, const char*> refused[] = {
      {"--drop-dir", "a directory"},       {"--drop-dir=", "a directory"},
      {"--node", "a node number, 1-32767"}, {"--node=0", "a node number, 1-32767"},
      {"--node=-2", "a node number, 1-32767"}, {"--node=+3", "a node number, 1-32767"},
      {"--node=$A", "a node number, 1-32767"}, {"--node=32768", "a node number, 1-32767"},
      {"--node=2 ", "a node number, 1-32767"}, {"--doorsys=yes", "no value"},
      {"--moduser=", "no value"},          {"--on-result", "a command"},
      {"--on-result=", "a command"},       {"--check=TMARK.CFG", "no value"},
      {"--diagnostics", "a file or syslog"}, {"--diagnostics=", "a file or syslog"},
      {"--headless=yes", "no value"},      {"--sample=", "a drop file or its directory, with --check"},
      {"--on-result-required=yes", "no value"},
  };
  // For "--node=0" the whole text is " ERROR: Invalid option '--node=0' (a node number,
  // 1-32767)!". The parameters are shared between the rounds because nothing here looks at them.
  for (const auto& [argument, takes] : refused) {
    door::DoorOptions ignored;
    EXPECT_EQ(door::ReadDoorOptions({"TMARK.CFG", argument}, &ignored, &parameters),
              std::string(" ERROR: Invalid option '") + argument + "' (" + takes + ")!");
  }
  // The hand-back is a command's: without one there is nothing to require.
  door::DoorOptions alone;
  EXPECT_EQ(door::ReadDoorOptions({"TMARK.CFG", "--on-result-required"}, &alone, &parameters),
            " ERROR: Option '--on-result-required' needs --on-result=COMMAND!");
}

// The options after a wrong one are still read, so that the start-up error
// reaches the place --diagnostics names; the error is the first one's.
TEST(DoorOptionsTest, AWrongOptionIsTheFirstErrorAndTheRestAreReadAllTheSame) {
  door::DoorOptions options;
  std::vector<std::string> parameters;
  // Two options are wrong, "--node=" and "--colour=red", and only the first is reported. The two
  // good ones stand after both, so their values show that reading went on.
  EXPECT_EQ(door::ReadDoorOptions({"--node=", "TMARK.CFG", "--colour=red", "--diagnostics=d.log",
                                   "--headless"},
                                  &options, &parameters),
            " ERROR: Invalid option '--node=' (a node number, 1-32767)!");
  EXPECT_EQ(options.diagnostics, "d.log");
  EXPECT_TRUE(options.headless);

  // A sample is for a check only; -h is --help wherever it stands.
  door::DoorOptions sampled;
  // The value itself is fine; the missing --check is what refuses it, and the bracketed text says
  // so instead of describing a value.
  EXPECT_EQ(door::ReadDoorOptions({"TMARK.CFG", "--sample=wwiv"}, &sampled, &parameters),
            " ERROR: Invalid option '--sample=wwiv' (only with --check)!");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-h"}, std::vector<std::string>{"TMARK.CFG", "-h", "/L"}}) {
    door::DoorOptions asked;
    EXPECT_EQ(door::ReadDoorOptions(arguments, &asked, &parameters), "");
    EXPECT_TRUE(asked.help);
    // "-h" is taken out of the parameters, unlike other single-dash arguments such as
    // "-charset=utf-8", which stay. Left in, it would shift "/L" from its place as parameter 2.
    EXPECT_EQ(std::count(parameters.begin(), parameters.end(), "-h"), 0);
  }
}
