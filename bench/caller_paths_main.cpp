// The paths a caller and a sysop meet, as whole processes beside their
// peers: `bench_caller_paths BUILD WORK FIGURE...`, FIGURE one of session,
// instructions, nagle, doors, lookup, startup, idle, and the secondary doorwrite. Every
// program is started directly (posix_spawn), each figure interleaved run
// by run with its peer.

#include <signal.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "figures.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s BUILD WORK session|instructions|nagle|doors|lookup|startup|idle|doorwrite...\n", argv[0]);
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  const bench::Paths paths{argv[1], argv[2]};
  try {
    for (int i = 3; i < argc; ++i) {
      const std::string figure = argv[i];
      if (figure == "session") bench::SessionFigure(paths, 21);
      else if (figure == "instructions") bench::InstructionFigure(paths);
      else if (figure == "nagle") bench::NagleFigure(paths, 15);
      else if (figure == "doors") bench::ConcurrentDoorsFigure(paths, 7);
      else if (figure == "doorwrite") bench::DoorWriteFigure(paths, 21);
      else if (figure == "lookup") bench::LookupFigure(paths, 51);
      else if (figure == "startup") bench::StartupFigure(paths, 31);
      else if (figure == "idle") bench::IdleFigure(paths, 20);
      else {
        std::fprintf(stderr, "unknown figure: %s\n", figure.c_str());
        return 2;
      }
      std::fflush(stdout);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_caller_paths: %s\n", e.what());
    return 1;
  }
  return 0;
}
