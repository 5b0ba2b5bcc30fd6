#include "host/program_exit.h"

#include "host/host.h"

namespace host {

void EndProgram(int code) { throw ProgramExit{code}; }

void FatalFileError(int dosErrorCode) { throw ProgramExit{dosErrorCode, true}; }

void ShowExitNotice(Host& host, const ProgramExit& end) {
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
