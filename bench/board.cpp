/*
 * Writes a board's set-up files into an existing directory, so that a measurement starts from
 * known bytes. WriteBoard composes the two line-based files through Lines, copies one from the
 * fixture directory, generates the phone records, and hands each result to WriteFile. A file that
 * cannot be opened ends the set-up with an exception and leaves those already written in place.
 */
#include "board.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "phone_fixture.h"

namespace bench {

namespace {

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string ReadFixture(const std::string& name) {
  std::ifstream file(std::string(TOLLMARK_BENCH_FIXTURES) + "/" + name, std::ios::binary);
  if (!file) throw std::runtime_error("no fixture " + name);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

}  // namespace

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

void WriteBoard(const std::string& directory, const std::string& intro, int phoneRecords) {
  WriteFile(directory + "/TMARK.CFG",
            Lines({"GAP", directory, "THE BOARD", "THE SYSOP", "0", "20", "30"}));
  WriteFile(directory + "/DOOR.SYS",
            Lines({"COM1:", "38400", "8", "1", "Y", "Y", "Y", "Y", "SOMEWHERE", "JANE REMOTE", "",
                   "", "", "", "30", "", "", "", "45", "GR"}));
  WriteFile(directory + "/SFDOORS.DAT", ReadFixture("SFDOORS.DAT"));
  const std::vector<uint8_t> records = MakePhoneRecords(phoneRecords);
  WriteFile(directory + "/PHONE.DAT", std::string(records.begin(), records.end()));
  WriteFile(directory + "/Intro.Dat", intro);
}

}  // namespace bench
