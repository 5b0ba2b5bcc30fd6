// tmarkcfg: the sysop's editor for "TMARK.CFG" and "PHONE.DAT", on the
// sysop's terminal, in the current directory. Takes no arguments.

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "editor/editor_program.h"
#include "host/program_exit.h"
#include "host/real_host.h"

int main() {
  host::Result<std::unique_ptr<host::Host>, std::string> created =
      host::CreateRealHost({.requireTerminal = true});
  if (!created) {
    std::fprintf(stderr, "tmarkcfg: %s\n", created.error().c_str());
    return 1;
  }
  std::unique_ptr<host::Host> realHost = std::move(*created);

  int code = 0;
  try {
    code = editor::RunEditor(*realHost);
  } catch (const host::ProgramExit& exit) {
    host::ShowExitNotice(*realHost, exit);
    code = exit.code;
  } catch (const std::exception& failure) {
    realHost->ConsoleNotice(std::string("Run-time error: ") + failure.what());
    code = 1;
  } catch (...) {
    realHost->ConsoleNotice("Run-time error");
    code = 1;
  }

  editor::PlaceCursorBelowScreen(*realHost);
  host::ShutdownRealHost(*realHost);
  return code;
}
