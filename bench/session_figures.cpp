// Whole sessions on a TCP connection: the display-file sizes, the Nagle
// stall after a middling display file, and many doors at once.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>
#include <vector>

#include "board.h"
#include "door_stream.h"
#include "figures.h"
#include "samples.h"

namespace bench {

namespace {

constexpr double kMs = 1e3;
constexpr double kMiB = 1.0 / 1024;  // kilobytes to megabytes

// A board showing a display file of `size` bytes, and the caller's stream of
// one session on it up to the prompt, kept as the file that cat sends.
struct SessionBoard {
  std::string board;
  std::string output;  // the door's output file
  size_t introBytes = 0;
  // What the caller received up to the prompt; not less than introBytes, and RunPairs demands the
  // same length of its door runs.
  size_t outputBytes = 0;
};

// `plainText`: paragraphs of text only (MakeDoorText) instead of the
// display file of art and text.
SessionBoard MakeSessionBoard(const Paths& paths, const std::string& name, size_t size,
                              bool plainText = false) {
  SessionBoard made;
  made.board = paths.work + "/" + name;
  mkdir(made.board.c_str(), 0755);
  const std::string intro = plainText ? MakeDoorText(size) : MakeDisplayFile(size);
  made.introBytes = intro.size();
  WriteBoard(made.board, intro);
  std::string stream;
  // One unmeasured session records the stream, so that cat can later send the same bytes as the
  // door.
  DoorUntilPrompt(paths, made.board, false, &stream);
  if (stream.size() < intro.size()) throw std::runtime_error("the door sent less than its file");
  made.outputBytes = stream.size();
  made.output = made.board + ".out";
  WriteFile(made.output, stream);
  return made;
}

// One sample per run in each member; times are in seconds, doorPeak in kilobytes.
struct Pair {
  Samples door, cat, doorCpu, catCpu, doorPeak;
};

Pair RunPairs(const Paths& paths, const SessionBoard& made, int runs, bool noDelay = false) {
  Pair pair;
  for (int i = 0; i < runs; ++i) {  // interleaved, so both meet the same machine
    const Run door = DoorUntilPrompt(paths, made.board, noDelay);
    // Both sides must carry the same number of bytes, or the ratio of their times would mean
    // nothing.
    if (door.bytes != made.outputBytes) throw std::runtime_error("the door's stream changed length");
    const Run cat = CatUntilEnd(made.output, made.outputBytes, noDelay);
    pair.door.Add(door.seconds);
    pair.cat.Add(cat.seconds);
    pair.doorCpu.Add(door.cpuSeconds);
    pair.catCpu.Add(cat.cpuSeconds);
    pair.doorPeak.Add(static_cast<double>(door.peakKilobytes));
  }
  return pair;
}

// The strings live in a static map, whose entries do not move, so a returned pointer stays valid
// as more names are added. Whole units are given: 100 << 10 is "100 KB", 8 << 20 is "8 MB".
const char* SizeName(size_t size) {
  static std::map<size_t, std::string> names;
  std::string& name = names[size];
  if (name.empty())
    name = size >= (1 << 20) ? std::to_string(size >> 20) + " MB" : std::to_string(size >> 10) + " KB";
  return name.c_str();
}

}  // namespace

void SessionFigure(const Paths& paths, int runs) {
  std::printf("session: tmark exec to the press-Enter prompt after Intro.Dat, caller on TCP\n");
  // The last section needs both 1 MB and 8 MB in this list; pairs[] would quietly make an empty
  // entry for a size left out.
  const std::vector<size_t> sizes = {1 << 10, 100 << 10, 1 << 20, 8 << 20};
  std::map<size_t, Pair> pairs;
  for (size_t size : sizes) {
    const SessionBoard made = MakeSessionBoard(paths, std::string("session-") + SizeName(size), size);
    // Sizes above 1 MB run a third as often, but at least 5 times: 30 runs become 10, 9 become 5.
    const int count = size > (1 << 20) ? std::max(5, runs / 3) : runs;
    std::printf(" %s display file (%zu bytes; the caller receives %zu; load %.1f)\n", SizeName(size),
                made.introBytes, made.outputBytes, LoadAverage());
    const Pair& pair = pairs[size] = RunPairs(paths, made, count);
    PrintPaired("door, exec to prompt", pair.door, "cat of the door's output", pair.cat, kMs, "ms");
    PrintPaired("door CPU (user + system)", pair.doorCpu, "cat CPU", pair.catCpu, kMs, "ms");
    PrintFigure("door peak RSS at the prompt (VmHWM)", pair.doorPeak, kMiB, "MB");
  }
  {
    const SessionBoard made = MakeSessionBoard(paths, "session-text", 1 << 20, true);
    std::printf(" 1 MB of plain text, no colour codes (%zu bytes; the caller receives %zu; load %.1f)\n",
                made.introBytes, made.outputBytes, LoadAverage());
    const Pair pair = RunPairs(paths, made, runs);
    PrintPaired("door, exec to prompt", pair.door, "cat of the door's output", pair.cat, kMs, "ms");
    PrintPaired("door CPU (user + system)", pair.doorCpu, "cat CPU", pair.catCpu, kMs, "ms");
  }
  const Pair& one = pairs[1 << 20];
  const Pair& eight = pairs[8 << 20];
  // Subtracting takes out the start-up cost common to both sizes: with medians of 10 ms and 45 ms,
  // 35 ms over 7 extra megabytes is 5 ms each.
  const double door = (eight.door.Median() - one.door.Median()) / 7;
  const double cat = (eight.cat.Median() - one.cat.Median()) / 7;
  const double doorCpu = (eight.doorCpu.Median() - one.doorCpu.Median()) / 7;
  const double catCpu = (eight.catCpu.Median() - one.catCpu.Median()) / 7;
  std::printf(" per extra MB (8 MB less 1 MB, over 7, medians)\n");
  std::printf("  %-44s door %.3f ms, cat %.3f ms: %.2fx\n", "wall", door * kMs, cat * kMs, door / cat);
  std::printf("  %-44s door %.3f ms, cat %.3f ms: %.2fx\n", "CPU", doorCpu * kMs, catCpu * kMs,
              doorCpu / catCpu);
}

namespace {

// The door's instructions in one session on `board`, counted by callgrind.
double SessionInstructions(const Paths& paths, const std::string& board) {
  const std::string log = paths.work + "/callgrind.log";
  // The log is emptied for each session, so an old count cannot be taken for a new one.
  const int errors = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (errors < 0) throw std::runtime_error("cannot write " + log);
  // Callgrind reports its total on standard error, which goes to the log; the profile itself is
  // thrown away.
  Running running = StartDoor(paths, board, false,
                              {"/usr/bin/valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"}, errors);
  close(errors);
  CallerReader reader(running.line.caller, kPressEnterPrompt);
  reader.ReadToEnd();
  // HangUp waits for the door to end, so the log is complete before it is read.
  HangUp(running);
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find("Collected : ");
    // 12 is the length of "Collected : ", so the number starts there, whatever valgrind puts
    // before it on the line.
    if (at != std::string::npos) return std::strtod(line.c_str() + at + 12, nullptr);
  }
  throw std::runtime_error("valgrind counted nothing (is it installed?)");
}

}  // namespace

// One session per board, without medians: an instruction count depends far less on the machine's
// load than a time does.
void InstructionFigure(const Paths& paths) {
  std::printf("instructions: one whole session under callgrind, every thread of the door\n");
  const SessionBoard one = MakeSessionBoard(paths, "instructions-1 MB", 1 << 20);
  const SessionBoard eight = MakeSessionBoard(paths, "instructions-8 MB", 8 << 20);
  const SessionBoard text = MakeSessionBoard(paths, "instructions-text", 1 << 20, true);
  const double oneCount = SessionInstructions(paths, one.board);
  const double eightCount = SessionInstructions(paths, eight.board);
  const double textCount = SessionInstructions(paths, text.board);
  constexpr double kM = 1e-6;
  std::printf("  %-44s %.2f M\n", "1 MB display file", oneCount * kM);
  std::printf("  %-44s %.2f M\n", "8 MB display file", eightCount * kM);
  // Counts of 150 M and 850 M would give 100 M per megabyte and leave 50 M as the fixed part.
  std::printf("  %-44s %.2f M\n", "per extra MB (8 MB less 1 MB, over 7)", (eightCount - oneCount) / 7 * kM);
  std::printf("  %-44s %.2f M\n", "1 MB of plain text", textCount * kM);
}

void NagleFigure(const Paths& paths, int runs) {
  std::printf("nagle: the press-Enter prompt after a display file of 70-200 KB, caller on TCP\n");
  // Nagle's algorithm can hold back a small last piece until earlier data is acknowledged, and the
  // receiver may delay that acknowledgement; at these sizes the prompt may be caught in such a
  // wait.
  for (size_t size : {70 << 10, 100 << 10, 150 << 10, 200 << 10}) {
    const SessionBoard made = MakeSessionBoard(paths, std::string("nagle-") + SizeName(size), size);
    std::printf(" %s display file (load %.1f)\n", SizeName(size), LoadAverage());
    Samples door, preset, cat;
    for (int i = 0; i < runs; ++i) {
      door.Add(DoorUntilPrompt(paths, made.board).seconds);
      // Here noDelay goes through StartDoor to ConnectLoopback, before the door is started.
      preset.Add(DoorUntilPrompt(paths, made.board, true).seconds);
      // One set of cat samples, taken without noDelay, is the peer of both door figures.
      cat.Add(CatUntilEnd(made.output, made.outputBytes).seconds);
    }
    PrintPaired("door, socket as handed over", door, "cat of the door's output", cat, kMs, "ms");
    PrintPaired("door, TCP_NODELAY set by the BBS", preset, "cat of the door's output", cat, kMs, "ms");
  }
}

void DoorWriteFigure(const Paths& paths, int runs) {
  std::printf("doorwrite: DoorWrite of 1 MB of text in one call, a whole process (bench_door_write)\n");
  std::printf(" (load %.1f)\n", LoadAverage());
  const std::string text = paths.work + "/text-1MB";
  WriteFile(text, MakeDoorText(1 << 20));
  Samples door, cat;
  for (int i = 0; i < runs; ++i) {
    Running running;
    running.line = ConnectLoopback();
    SpawnRequest request;
    request.argv = {paths.Program("bench_door_write"), text};
    // The number after "fd:" must be the one the descriptor has in the program, here 1, its
    // standard output.
    request.env = {{"TMARK_COM1", "fd:1"}};
    request.descriptors = {{running.line.door, 1}};
    running.started = Now();
    running.pid = Spawn(request);
    // The driver gives up its copy, so the caller's side can see the end of the stream when the
    // program closes its own.
    CloseEnd(running.line.door);
    CallerReader reader(running.line.caller, "", 1 << 20);
    reader.ReadToEnd();
    // Taken before closing and waiting, so the program's exit is not counted.
    door.Add(Now() - running.started);
    CloseEnd(running.line.caller);
    WaitFor(running.pid);
    cat.Add(CatUntilEnd(text, 1 << 20).seconds);
  }
  PrintPaired("DoorWrite 1 MB, exec to the last byte", door, "cat of the same file", cat, kMs, "ms");
}

namespace {

// Reads every connection until each has what it waits for; the seconds
// from `started` until the last one had it.
double ReadAll(std::vector<Running>& programs, std::vector<CallerReader>& readers) {
  double last = 0;
  size_t left = readers.size();
  while (left) {
    std::vector<pollfd> fds;
    for (const CallerReader& reader : readers)
      fds.push_back({reader.Fd(), static_cast<short>(reader.Done() ? 0 : POLLIN), 0});
    // The poll has no time limit; when a signal cuts it short, the round starts again.
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    for (size_t i = 0; i < readers.size(); ++i) {
      // poll reports a hang-up even on an entry with no events, so Done is asked again; this also
      // keeps a reader from being counted twice.
      if (readers[i].Done() || fds[i].revents == 0) continue;
      readers[i].ReadOnce();
      if (readers[i].Done()) {
        --left;
        last = Now();
      }
    }
  }
  // Measured from the first program's start, so the time to start the others is included; programs
  // must not be empty.
  return last - programs.front().started;
}

}  // namespace

void ConcurrentDoorsFigure(const Paths& paths, int runs) {
  std::printf("doors: N doors at once, each showing 1 MB to its own caller on TCP, until every prompt\n");
  const SessionBoard made = MakeSessionBoard(paths, "doors", 1 << 20);
  for (int count : {1, 8, 32}) {
    std::printf(" %d at once (load %.1f)\n", count, LoadAverage());
    Samples doors, cats;
    for (int run = 0; run < runs; ++run) {
      // Doors and cats take turns within a run. Each cat sends the recorded stream to its own
      // caller, so both sides deliver the same bytes.
      for (bool door : {true, false}) {
        std::vector<Running> programs;
        std::vector<CallerReader> readers;
        for (int i = 0; i < count; ++i)
          programs.push_back(door ? StartDoor(paths, made.board) : StartCat(made.output));
        // The programs are all started before a caller is read; until then what they send waits in
        // the socket buffers.
        for (Running& program : programs)
          readers.emplace_back(program.line.caller, door ? kPressEnterPrompt : "",
                               door ? 0 : made.outputBytes);
        const double seconds = ReadAll(programs, readers);
        // Each stream must have the recorded length, or a door that stopped early would pass as a
        // fast one.
        for (size_t i = 0; i < programs.size(); ++i)
          if (readers[i].Received() != made.outputBytes) throw std::runtime_error("a stream was cut");
        for (Running& program : programs) HangUp(program);
        (door ? doors : cats).Add(seconds);
      }
    }
    PrintPaired("doors, first exec to last prompt", doors, "cats, first exec to last byte", cats, kMs,
                "ms");
  }
}

}  // namespace bench
