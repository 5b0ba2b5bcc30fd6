#pragma once
// The command interpreter for the sysop's shell: COMSPEC names it, else
// SHELL, else /bin/sh. It runs on the sysop's terminal as the terminal's
// foreground job and is waited for.

#include <string>

namespace host {

std::string CommandInterpreterPath();

// Runs the interpreter with the terminal on `terminalFd` as its standard
// input, output and error. False when it could not be started.
bool RunCommandInterpreterOn(int terminalFd);

}  // namespace host
