/*
 * Builds one line from the host's keys, echoing and editing it on the host's screen until Enter.
 */
#include "host/line_input.h"

namespace host {

std::string ReadConsoleLine(Host& host, size_t maxLength) {
  TextScreen& screen = host.Screen();
  std::string line;
  for (;;) {
    const uint8_t key = host.ReadKey();
    switch (key) {
      case 0:
        // Taken here, or the next turn would treat it as a typed character.
        host.ReadKey();  // the scan code of a function or cursor key
        break;
      case 13:
        screen.Write("\r\n");
        return line;
      case 8:
        if (!line.empty()) {
          line.pop_back();
          // Steps back, blanks the character and steps back again.
          screen.Write("\b \b");
        }
        break;
      default:
        if (line.size() < maxLength) {
          line.push_back(static_cast<char>(key));
          screen.Write(key);
        }
    }
  }
}

}  // namespace host
