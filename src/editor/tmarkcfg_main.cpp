// tmarkcfg: the sysop's editor for "TMARK.CFG" and "PHONE.DAT", on the
// sysop's terminal, in the current directory. Takes no arguments but
// --help and --version; others are ignored, as they always were.

#include <cstdio>
#include <memory>
#include <string>

#include "editor/editor_program.h"
#include "host/real_host.h"

namespace {

constexpr char kUsage[] = R"(Usage: tmarkcfg
The Tollmark editor, on the sysop's terminal, in the door's directory: the
configuration wizard that writes TMARK.CFG, and listing, adding and deleting
the numbers of PHONE.DAT (created when it is not there).

Options:
  --help             this text
  --version          the version

Environment:
  TERM               the sysop's terminal

See tmarkcfg(1) and tmark(1).
)";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argument == "--version") {
      std::puts("tmarkcfg (Tollmark) " TOLLMARK_VERSION);
      return 0;
    }
  }

  host::RealHostOptions hostOptions;
  hostOptions.requireTerminal = true;
  host::Result<std::unique_ptr<host::Host>, std::string> created = host::CreateRealHost(hostOptions);
  if (!created) {
    std::fprintf(stderr, "tmarkcfg: %s\n", created.error().c_str());
    return 1;
  }
  std::unique_ptr<host::Host> realHost = std::move(*created);

  const int code = editor::RunEditorToItsEnd(*realHost);
  host::ShutdownRealHost(*realHost);
  return code;
}
