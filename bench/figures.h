#pragma once
// The figures of bench_caller_paths, each printed beside its peer.

#include "sessions.h"

namespace bench {

// A whole session per display-file size (1 KB, 100 KB, 1 MB, 8 MB) against
// cat of the door's own output, with the door's peak memory, and one of
// 1 MB of plain text; `runs` per size (fewer for 8 MB).
void SessionFigure(const Paths& paths, int runs);
// The instructions of one whole session (valgrind's callgrind, every thread
// of the door) with 1 MB and 8 MB display files and 1 MB of plain text: the
// figure that moves least on a busy machine.
void InstructionFigure(const Paths& paths);
// The press-Enter prompt after display files of 70-200 KB: the door on the
// socket as handed over, the same with TCP_NODELAY set by the BBS, and cat.
void NagleFigure(const Paths& paths, int runs);
// Secondary: bench_door_write, 1 MB handed to DoorWrite in one call, as a
// whole process, against cat of the same file.
void DoorWriteFigure(const Paths& paths, int runs);
// 1, 8 and 32 doors at once, each showing 1 MB, against as many cats.
void ConcurrentDoorsFigure(const Paths& paths, int runs);
// The first PHONE.DAT lookup in a new process at 1k, 8k and 32k records,
// against one sequential read of the file; the warm lookup against a fixed
// 13-byte compare over the bytes in memory.
void LookupFigure(const Paths& paths, int runs);
// tmark on a pseudo-terminal, exec to the local log-on prompt drawn,
// against a minimal ncurses program drawing the same first lines.
void StartupFigure(const Paths& paths, int runs);
// Wake-ups of the door waiting for a key, at a remote wait (a caller on
// the socket) and at a local one (a local log-on), and of the editor at its
// menu, side by side.
void IdleFigure(const Paths& paths, int seconds);

}  // namespace bench
