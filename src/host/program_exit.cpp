#include "host/program_exit.h"

#include "host/host.h"

namespace host {

void EndProgram(int code) { throw ProgramExit{code}; }

void FatalFileError(int dosErrorCode) {
  const std::string notice = "Fatal file error " + std::to_string(dosErrorCode);
  Host& h = ActiveHost();
  TextScreen& screen = h.Screen();
  screen.Write("\r\n");
  screen.Write(notice);
  screen.Write("\r\n");
  h.ConsoleNotice(notice);
  EndProgram(dosErrorCode);
}

}  // namespace host
