/*
 * Calls the work and turns a thrown host::ProgramExit into its code; an exception of another type
 * passes on to the caller.
 */
#include "support/exit_code.h"

#include "host/program_exit.h"

namespace testing_support {

std::optional<int> ExitCodeOf(host::Host& host, const std::function<void()>& work) {
  try {
    work();
  } catch (const host::ProgramExit& end) {
    host::ShowExitNotice(host, end);
    return end.code;
  }
  return std::nullopt;
}

}  // namespace testing_support
