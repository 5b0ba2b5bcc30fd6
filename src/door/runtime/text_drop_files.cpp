// Each reader is its file's list of lines in order; the kinds of reads and
// the error handling are shared.

#include "door/runtime/text_drop_files.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "door/runtime/door32_drop_file.h"
#include "door/runtime/door_context.h"
#include "door/runtime/drop_file_lines.h"
#include "host/host.h"
#include "shared/dos_text.h"

namespace door {

namespace {

// Holds pointers only and copies no text, so the strings behind them must outlive it. The
// constants below point at literals; ReadDorinfo points at its own local strings and uses the
// struct before they go.
struct TextDropFile {
  const char* name;
  const char* notFoundText;
  const char* readLead;
  const char* readText;
};

constexpr TextDropFile kDoorSys{"door.sys", "DOOR.SYS not found!",
                                " ERROR: Could not read from file: ", "DOOR.SYS"};
constexpr TextDropFile kDorinfo{"dorinfo1.def", "DORINFO1.DEF not found!", kReadLead,
                                "DORINFO1.DEF"};
constexpr TextDropFile kCallinfo{"callinfo.bbs", "CALLINFO.BBS not found!", kReadLead,
                                 "CALLINFO.BBS!"};
constexpr TextDropFile kSfdoors{"sfdoors.dat", "SFDOORS.DAT not found!", kReadLead,
                                "SFDOORS.DAT!"};
constexpr TextDropFile kChainTxt{"CHAIN.TXT", "CHAIN.TXT not found!", kReadLead, "CHAIN.TXT!"};
constexpr TextDropFile kTribbs{"TRIBBS.SYS", "TRIBBS.SYS not found!", kReadLead, "TRIBBS.SYS!"};
constexpr TextDropFile kDoor32Sys{"door32.sys", "DOOR32.SYS not found!", kReadLead,
                                  "DOOR32.SYS!"};

using LineReader = std::function<void(DropFileLines& in, DoorSession& session)>;

// Opens the file, lets `readLines` fill the session, and reports a failed
// read only after the file is closed.
void ReadTextDropFile(DoorContext& door, const TextDropFile& file, const LineReader& readLines) {
  // The handle is used at once without a test, so OpenDropFile has to return an open file or not
  // return at all; a missing file ends the program there with notFoundText.
  std::unique_ptr<host::File> handle = OpenDropFile(door, file.name, file.notFoundText);
  host::Result<std::vector<uint8_t>> bytes = handle->ReadAtMost(shared::kTextFileReadLimit);
  handle.reset();

  // The name is appended without a separator, so DropPath must already end in one. DropFile later
  // becomes TMARK_DROP_FILE, and after ReadDorinfo's search it holds the name that was found, not
  // DORINFO1.DEF.
  door.session.DropFile = door.session.DropPath + file.name;

  // A failed read becomes an empty reader marked as failed, so the line lists need no error path
  // of their own; they run as usual and the failure is looked at once, after them.
  DropFileLines lines{shared::DosTextReader(bytes ? std::move(*bytes) : std::vector<uint8_t>())};
  if (!bytes) lines.MarkFailed();
  readLines(lines, door.session);
  if (lines.Failed()) DropFileError(door, file.readLead, file.readText);
}

// CALLINFO.BBS line 2: a code for the rate; an unknown code leaves BaudRate.
void StoreCallinfoRate(const std::string& line, DoorSession& session) {
  // Text that is no number counts as code 0 and gives 2400, while a number outside 0-5, such as 7,
  // changes nothing. Code 5 gives rate 0, the same rate ReadDoorSys gives a local session.
  switch (shared::ParseWholeNumber(line).value_or(0)) {
    case 0: session.BaudRate = 2400; break;
    case 1: session.BaudRate = 300; break;
    case 2: session.BaudRate = 1200; break;
    case 3: session.BaudRate = 9600; break;
    case 4: session.BaudRate = 19200; break;
    case 5: session.BaudRate = 0; break;
    default: break;
  }
}

}  // namespace

void ReadDoorSys(DoorContext& door) {
  ReadTextDropFile(door, kDoorSys, [](DropFileLines& in, DoorSession& s) {
    s.ComPort = in.PortDigit();  // 1
    if (s.ComPort != 0) {
      s.BaudRate = in.Number();  // 2
    } else {
      in.Skip();  // 2: a local session, whatever the line says
      s.BaudRate = 0;
    }
    in.Skip();                                 // 3
    // The node goes through a number and back to text, so a line with 03 is kept as "3".
    s.Node = std::to_string(in.Number());      // 4
    in.Skip(5);                                // 5-9
    s.CallerName = in.Text();                  // 10
    in.Skip(4);                                // 11-14
    s.SecurityLevel = in.Number16();           // 15
    in.Skip(3);                                // 16-18
    s.TimeLimit = in.Number16();               // 19: minutes left
    s.AnsiMode = in.Flag("GR");                // 20
    in.Skip(5);                                // 21-25
    s.UserNumber = shared::TrimBlanks(in.Text());  // 26
  });
}

namespace {

// A function of its own because ReadDorinfo needs it both for a node's file and for DORINFO1.DEF.
void ReadDorinfoLines(DropFileLines& in, DoorSession& s) {
  in.Skip(3);                         // 1-3
  s.ComPort = in.PortDigit();         // 4
  s.BaudRate = in.Number();           // 5: "38400 BAUD,N,8,1" gives 38400
  in.Skip();                          // 6
  // Two statements, because the operands of + have no fixed order of evaluation; reading both
  // inside one expression could swap first and last name.
  const std::string first = in.Text();  // 7
  const std::string last = in.Text();   // 8
  s.CallerName = (first + " " + last).substr(0, shared::kShortStringMax);
  in.Skip();                        // 9
  s.AnsiMode = in.Flag("1");        // 10
  s.SecurityLevel = in.Number16();  // 11
  s.TimeLimit = in.Number16();      // 12: minutes left
}

}  // namespace

// Node 16 shows the order: hexadecimal 10 gives DORINFO10.DEF, then 'a' + 5 gives DORINFOf.DEF,
// then the decimal DORINFO16.DEF.
std::vector<std::string> DorinfoNamesOfNode(int16_t node) {
  std::vector<std::string> names;
  const auto name = [](const std::string& middle) { return "DORINFO" + middle + ".DEF"; };
  if (node >= 2 && node <= 9) names.push_back(name(std::to_string(node)));
  if (node >= 10) {
    char hex[8];
    // An int16_t of 10 or more has at most four hexadecimal digits, so eight bytes hold it with
    // its terminator.
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(node));
    names.push_back(name(hex));  // Synchronet: DORINFOA.DEF for node 10
    if (node == 10) names.push_back(name("0"));  // ENiGMA's node 10
    // 36 is the last node with a letter: 'a' + 25 is 'z'.
    if (node >= 11 && node <= 36)
      names.push_back(name(std::string(1, static_cast<char>('a' + (node - 11)))));  // ENiGMA
    names.push_back(name(std::to_string(node)));
  }
  return names;
}

void ReadDorinfo(DoorContext& door) {
  // --node: a BBS that names the file by its node wrote one of that node's
  // names; the first node's name serves when none of them is there.
  for (const std::string& name : DorinfoNamesOfNode(door.options.node)) {
    // Looked up before opening, since OpenDropFile would end the program at the first name that is
    // not there instead of letting the next one be tried.
    if (door.host.Files().FindDirectoryEntry(door.session.DropPath, name)) {
      const std::string notFound = name + " not found!";
      const TextDropFile file{name.c_str(), notFound.c_str(), kReadLead, name.c_str()};
      ReadTextDropFile(door, file, ReadDorinfoLines);
      return;
    }
  }
  ReadTextDropFile(door, kDorinfo, ReadDorinfoLines);
}

void ReadCallinfo(DoorContext& door) {
  ReadTextDropFile(door, kCallinfo, [](DropFileLines& in, DoorSession& s) {
    s.CallerName = in.Text();              // 1
    StoreCallinfoRate(in.Text(), s);       // 2
    in.Skip();                             // 3
    s.SecurityLevel = in.Number16();       // 4
    s.TimeLimit = in.Number16();           // 5: minutes left
    s.AnsiMode = in.Flag("COLOR");         // 6
    in.Skip(22);                           // 7-28
    s.ComPort = in.PortDigit();            // 29
    in.Skip(5);                            // 30-34
    in.Number();                           // 35: not kept
  });
}

void ReadSfdoors(DoorContext& door) {
  ReadTextDropFile(door, kSfdoors, [](DropFileLines& in, DoorSession& s) {
    s.UserNumber = shared::TrimBlanks(in.Text());  // 1
    s.CallerName = in.Text();         // 2
    in.Skip(2);                       // 3-4
    s.BaudRate = in.Number();         // 5
    s.ComPort = in.Number16();        // 6
    s.TimeLimit = in.Number16();      // 7: minutes left
    in.Skip(2);                       // 8-9
    s.AnsiMode = in.Flag("TRUE");     // 10
    s.SecurityLevel = in.Number16();  // 11
    in.Skip(12);                      // 12-23
    s.Node = std::to_string(in.Number());  // 24
  });
}

void ReadChainTxt(DoorContext& door) {
  ReadTextDropFile(door, kChainTxt, [](DropFileLines& in, DoorSession& s) {
    s.UserNumber = shared::TrimBlanks(in.Text());  // 1
    in.Skip();                        // 2
    s.CallerName = in.Text();         // 3
    in.Skip(7);                       // 4-10
    s.SecurityLevel = in.Number16();  // 11
    in.Skip(2);                       // 12-13
    s.AnsiMode = in.Flag("1");        // 14
    in.Skip();                        // 15
    // The division drops the remainder, so 3599 seconds give 59 minutes. Low16 is applied to the
    // seconds, and a 16-bit value divided by 60 fits the int16_t.
    s.TimeLimit = static_cast<int16_t>(Low16(in.WholeSeconds()) / 60);  // 16: seconds left
    in.Skip(3);                       // 17-19
    s.BaudRate = in.Number();         // 20
    s.ComPort = in.Number16();        // 21
  });
}

void ReadTribbs(DoorContext& door) {
  ReadTextDropFile(door, kTribbs, [](DropFileLines& in, DoorSession& s) {
    s.UserNumber = shared::TrimBlanks(in.Text());  // 1
    s.CallerName = in.Text();         // 2
    in.Skip();                        // 3
    s.SecurityLevel = in.Number16();  // 4
    in.Skip();                        // 5
    s.AnsiMode = in.Flag("Y");        // 6
    s.TimeLimit = in.Number16();      // 7: minutes left
    in.Skip(3);                       // 8-10
    s.Node = std::to_string(in.Number());  // 11
    // Port before rate here, the reverse of SFDOORS.DAT; the two reads cannot be exchanged.
    s.ComPort = in.Number16();        // 12
    s.BaudRate = in.Number();         // 13
  });
}

void ReadDoor32Sys(DoorContext& door) {
  Door32Sys file;
  // The lines go into a local Door32Sys and reach the session only after ReadTextDropFile has
  // dealt with a failed read. Storing them also takes something the file does not say: whether
  // port 1 has a line.
  ReadTextDropFile(door, kDoor32Sys,
                   [&file](DropFileLines& in, DoorSession&) { file = ReadDoor32Lines(in); });
  StoreDoor32Caller(file, door.host.LineNamed(1), door.session);
}

}  // namespace door
