#pragma once
// Ending the program: "end with exit code N" throws ProgramExit, which each
// main catches; it shows the end's notice, runs the exit handler once,
// restores the terminal and returns the code. Nothing calls exit() from deep
// inside, and nothing deep inside needs the host to end the program.

#include <string>

namespace host {

class Host;

struct ProgramExit {
  int code;
  // A fatal file error, whose notice the main shows (ShowExitNotice).
  bool fatalFileError = false;
  // Why the program ends, for the sysop of a door without a screen
  // ("carrier lost"); empty where the end's own lines already tell it.
  std::string why = {};
};

[[noreturn]] void EndProgram(int code, std::string why = {});

// An unexpected failure of a file or directory operation: ends the program
// with exit code dosErrorCode and a one-line notice with the number.
[[noreturn]] void FatalFileError(int dosErrorCode);

// What the main shows of an end before anything else runs: for a fatal
// file error, the notice on the local screen and on the console; for an
// end with a why, one console line (the sysop without a screen sees it).
void ShowExitNotice(Host& host, const ProgramExit& end);

// A line that says how the program ended, on the local screen in a row of
// its own below the cursor (the picture stays on the terminal after the
// program) and as a console notice for a sysop without a screen.
void ShowEndNotice(Host& host, const std::string& line);

}  // namespace host
