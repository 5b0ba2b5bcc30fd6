// tmarkcfg: the sysop's editor for "TMARK.CFG" and "PHONE.DAT", on the
// sysop's terminal, in the current directory. Takes no arguments.

#include <cstdio>
#include <memory>
#include <string>

#include "editor/editor_program.h"
#include "host/real_host.h"

int main() {
  host::Result<std::unique_ptr<host::Host>, std::string> created =
      host::CreateRealHost({.requireTerminal = true});
  if (!created) {
    std::fprintf(stderr, "tmarkcfg: %s\n", created.error().c_str());
    return 1;
  }
  std::unique_ptr<host::Host> realHost = std::move(*created);

  const int code = editor::RunEditorToItsEnd(*realHost);
  host::ShutdownRealHost(*realHost);
  return code;
}
