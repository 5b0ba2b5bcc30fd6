// The local ANSI interpreter against libvterm: the same 4 MB of door output
// and ANSI art, through door::LocalPutChar into the door window of a
// host::TextScreen, and through libvterm into its screen of the same size.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

extern "C" {
#include <vterm.h>
}

#include "door/runtime/local_ansi.h"
#include "door_stream.h"
#include "host/text_screen.h"

namespace {

constexpr size_t kStreamSize = 4 * 1024 * 1024;
constexpr int kWindowRows = 23;  // the door window; the status line is below it
// What one read of a pseudo-terminal hands a terminal emulator.
constexpr size_t kVtermChunk = 4096;

const std::string& Stream() {
  static const std::string stream = bench::MakeDoorStream(kStreamSize);
  return stream;
}

void BM_LocalPutCharDoorStream(benchmark::State& state) {
  const std::string& stream = Stream();
  host::TextScreen screen;
  screen.SetWindow(1, 1, host::TextScreen::kColumns, kWindowRows);
  door::LocalAnsiState ansi;
  for (auto _ : state) {
    for (char c : stream) door::LocalPutChar(screen, ansi, static_cast<uint8_t>(c));
    benchmark::DoNotOptimize(screen.CellAt(1, 1));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_LocalPutCharDoorStream)->Unit(benchmark::kMillisecond);

// The same stream the way DoorWrite hands it over: whole, through
// door::LocalPutText.
void BM_LocalPutTextDoorStream(benchmark::State& state) {
  const std::string& stream = Stream();
  host::TextScreen screen;
  screen.SetWindow(1, 1, host::TextScreen::kColumns, kWindowRows);
  door::LocalAnsiState ansi;
  for (auto _ : state) {
    door::LocalPutText(screen, ansi, stream);
    benchmark::DoNotOptimize(screen.CellAt(1, 1));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_LocalPutTextDoorStream)->Unit(benchmark::kMillisecond);

// 1 MB of plain text (the caller-output figure's file) through LocalPutText.
void BM_LocalPutTextPlain(benchmark::State& state) {
  static const std::string text = bench::MakeDoorText(1 << 20);
  host::TextScreen screen;
  screen.SetWindow(1, 1, host::TextScreen::kColumns, kWindowRows);
  door::LocalAnsiState ansi;
  for (auto _ : state) {
    door::LocalPutText(screen, ansi, text);
    benchmark::DoNotOptimize(screen.CellAt(1, 1));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LocalPutTextPlain)->Unit(benchmark::kMillisecond);

void BM_LibvtermDoorStream(benchmark::State& state) {
  const std::string& stream = Stream();
  VTerm* vt = vterm_new(kWindowRows, host::TextScreen::kColumns);
  vterm_set_utf8(vt, 0);  // bytes are characters, as on the PC screen
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  for (auto _ : state) {
    for (size_t at = 0; at < stream.size(); at += kVtermChunk) {
      const size_t length = std::min(kVtermChunk, stream.size() - at);
      vterm_input_write(vt, stream.data() + at, length);
    }
    VTermScreenCell cell;
    vterm_screen_get_cell(screen, VTermPos{0, 0}, &cell);
    benchmark::DoNotOptimize(cell);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
  vterm_free(vt);
}
BENCHMARK(BM_LibvtermDoorStream)->Unit(benchmark::kMillisecond);

}  // namespace
