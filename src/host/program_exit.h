#pragma once
// Ending the program: "end with exit code N" throws ProgramExit, which each
// main catches; it runs the exit handler once, restores the terminal and
// returns the code. Nothing calls exit() from deep inside.

#include <string>

namespace host {

struct ProgramExit {
  int code;
};

[[noreturn]] void EndProgram(int code);

// An unexpected failure of a file or directory operation: a one-line notice
// with the number on the local console, then EndProgram(dosErrorCode).
[[noreturn]] void FatalFileError(int dosErrorCode);

}  // namespace host
