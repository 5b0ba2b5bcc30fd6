/*
 * The program ends by a thrown ProgramExit, so destructors run on the way to the catch, and the
 * notices are made from the caught value.
 */
#include "host/program_exit.h"

#include <utility>

#include "host/host.h"

namespace host {

void EndProgram(int code, std::string why) { throw ProgramExit{code, false, std::move(why)}; }

void FatalFileError(int dosErrorCode) { throw ProgramExit{dosErrorCode, true, {}}; }

void ShowExitNotice(Host& host, const ProgramExit& end) {
  // FatalFileError leaves why empty, so its end shows only the notice below.
  if (!end.why.empty()) host.ConsoleNotice("tmark: " + end.why);
  if (!end.fatalFileError) return;
  ShowEndNotice(host, "Fatal file error " + std::to_string(end.code));
}

void ShowEndNotice(Host& host, const std::string& line) {
  TextScreen& screen = host.Screen();
  screen.Write("\r\n");
  screen.Write(line);
  screen.Write("\r\n");
  host.ConsoleNotice(line);
}

}  // namespace host
