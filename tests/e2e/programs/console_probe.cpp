// Draws CP437 box and shade characters in known colours through the real
// host, then shows each key it reads as its codes. Keys with a job:
// q ends with exit code 7, s runs the command interpreter, l reads a line,
// d sleeps a long time, w waits for input, c toggles the cursor, n sends a
// console notice.

#include <cstdio>
#include <string>

#include "host/host.h"
#include "host/line_input.h"
#include "host/program_exit.h"
#include "host/real_host.h"

namespace {

void Put(host::TextScreen& screen, int column, int row, uint8_t character, uint8_t attribute) {
  screen.PutCell(column, row, host::Cell{character, attribute});
}

void DrawPicture(host::Host& h) {
  host::TextScreen& screen = h.Screen();
  screen.SetAttribute(0x07);
  screen.ClearWindow();
  screen.Write(std::string("Console probe headless=") + (h.Headless() ? "1" : "0"));
  Put(screen, 10, 3, 201, 0x1F);
  for (int x = 11; x <= 19; ++x) Put(screen, x, 3, 205, 0x1F);
  Put(screen, 20, 3, 187, 0x1F);
  Put(screen, 10, 4, 186, 0x1E);
  Put(screen, 20, 4, 186, 0x1E);
  for (int x = 10; x <= 14; ++x) Put(screen, x, 6, 219, 0x0C);
  for (int x = 15; x <= 19; ++x) Put(screen, x, 6, 177, 0x9E);
  // The bottom right corner of the screen, the cell terminals get wrong.
  Put(screen, 80, 25, 'Z', 0x4F);
  screen.SetWindow(1, 10, 80, 23);
}

void Show(host::Host& h, const std::string& text) {
  h.Screen().Write(text);
  h.Screen().Write("\r\n");
}

std::string Hex(uint8_t code) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02X", code);
  return buffer;
}

void Run(host::Host& h) {
  DrawPicture(h);
  Show(h, "Ready");
  for (;;) {
    const uint8_t key = h.ReadKey();
    if (key == 0) {
      Show(h, "Key: 00 " + Hex(h.ReadKey()));
      continue;
    }
    Show(h, "Key: " + Hex(key));
    switch (key) {
      case 'q':
        host::EndProgram(7);
      case 's':
        Show(h, std::string("Shell: ") + (h.RunCommandInterpreter() ? "1" : "0"));
        break;
      case 'l':
        h.Screen().Write("Line? ");
        Show(h, "Line: [" + host::ReadConsoleLine(h, 10) + "]");
        break;
      case 'd':
        Show(h, "Sleeping");
        h.Delay(600000);
        Show(h, "Slept");
        break;
      case 'w':
        Show(h, "Waiting");
        while (!h.KeyPressed()) h.WaitForInput(60000);
        Show(h, "Woke");
        break;
      case 'c':
        h.Screen().SetCursorVisible(!h.Screen().CursorVisible());
        break;
      case 'n':
        h.ConsoleNotice("\xFE Notice \xC9\xCD\xBB");
        break;
      default:
        break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  host::RealHostOptions options;
  options.requireTerminal = argc > 1 && std::string(argv[1]) == "--require-terminal";
  host::Result<std::unique_ptr<host::Host>, std::string> created = host::CreateRealHost(options);
  if (!created) {
    std::fprintf(stderr, "console_probe: %s\n", created.error().c_str());
    return 2;
  }
  std::unique_ptr<host::Host> h = std::move(*created);
  int code = 0;
  try {
    if (argc > 1 && std::string(argv[1]) == "--notice") {
      h->ConsoleNotice("\xFE Notice \xC9\xCD\xBB");
    } else {
      Run(*h);
    }
  } catch (const host::ProgramExit& exit) {
    code = exit.code;
  }
  h->Screen().SetWindow(1, 1, 80, 25);
  h->Screen().MoveCursor(1, 24);
  h->Screen().Write("Exit handler ran");
  host::ShutdownRealHost(*h);
  return code;
}
