/*
 * Runs one measured session: the door or cat is started on one end of a loopback connection, the
 * other end is read as the caller, then the line is closed and the program waited for. Running
 * carries the pid, the connection and the start time from the start functions through to Finish
 * and HangUp.
 */
#include "sessions.h"

#include <signal.h>
#include <unistd.h>

#include <stdexcept>

#include "board.h"

namespace bench {

Running StartDoor(const Paths& paths, const std::string& board, bool noDelay,
                  const std::vector<std::string>& wrapper, int errors) {
  Running running;
  running.line = ConnectLoopback(noDelay);
  SpawnRequest request;
  request.argv = wrapper;
  // A wrapper comes first, so valgrind with its options would run tmark TMARK.CFG; that file name
  // is relative to board.
  request.argv.insert(request.argv.end(), {paths.Program("tmark"), "TMARK.CFG"});
  request.env = {{"TMARK_COM1", "fd:3"}};
  request.directory = board;
  // Standard error first: `errors` may itself be descriptor 3.
  if (errors >= 0) request.descriptors.push_back({errors, 2});
  request.descriptors.push_back({running.line.door, 3});
  // The clock starts after the connection is made, so connecting is not counted.
  running.started = Now();
  running.pid = Spawn(request);
  // While the driver held the door's end, the caller would see no end of stream.
  CloseEnd(running.line.door);
  return running;
}

Running StartCat(const std::string& file, bool noDelay) {
  Running running;
  running.line = ConnectLoopback(noDelay);
  SpawnRequest request;
  request.argv = {"/bin/cat", file};
  request.descriptors = {{running.line.door, 1}};
  running.started = Now();
  running.pid = Spawn(request);
  CloseEnd(running.line.door);
  return running;
}

Ended HangUp(Running& running) {
  // The caller hangs up and the BBS tells the door so: a carrier lost
  // during a wait is noticed only when the next wait begins.
  CloseEnd(running.line.caller);
  kill(running.pid, SIGHUP);
  return WaitFor(running.pid);
}

namespace {
Run Finish(Running& running, const CallerReader& reader, double arrived) {
  Run run;
  run.seconds = arrived - running.started;
  run.bytes = reader.Received();
  // Read before HangUp, since /proc has no figures once the process has been waited for.
  run.peakKilobytes = PeakKilobytes(running.pid);
  run.cpuSeconds = HangUp(running).cpuSeconds;
  return run;
}
}  // namespace

Run DoorUntilPrompt(const Paths& paths, const std::string& board, bool noDelay, std::string* keep) {
  Running running = StartDoor(paths, board, noDelay);
  CallerReader reader(running.line.caller, kPressEnterPrompt, 0, keep);
  reader.ReadToEnd();
  return Finish(running, reader, Now());
}

Run CatUntilEnd(const std::string& file, size_t size, bool noDelay) {
  Running running = StartCat(file, noDelay);
  CallerReader reader(running.line.caller, "", size);
  reader.ReadToEnd();
  // Taken before the length check and before Finish reads the memory peak.
  const double arrived = Now();
  if (reader.Received() != size) throw std::runtime_error("cat sent a different length");
  return Finish(running, reader, arrived);
}

}  // namespace bench
