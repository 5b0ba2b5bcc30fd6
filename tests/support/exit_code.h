#pragma once
// Running a piece of a program that may end it, as its main would.

#include <functional>
#include <optional>

#include "host/host.h"

namespace testing_support {

// Runs `work`. When it ends the program, the end's notice is shown on
// `host` as the main shows it and the exit code is returned; when it
// returns, nothing.
std::optional<int> ExitCodeOf(host::Host& host, const std::function<void()>& work);

}  // namespace testing_support
