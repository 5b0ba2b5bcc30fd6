#pragma once
// Copies of the local screen's cells, as the PC's screen memory held them:
// per cell the character and then its attribute.

#include <cstdint>

namespace door {

inline constexpr int kScreenBufferSize = 4000;
inline constexpr int kRowBufferSize = 640;

void SaveScreenRect(int x1, int y1, int x2, int y2, uint8_t* buffer);
void RestoreScreenRect(int x1, int y1, int x2, int y2, const uint8_t* buffer);
// Sends rows 1-23 of a saved screen through DoorWrite (row 23 to column 78).
void RepaintCaller(const uint8_t* buffer);

extern uint8_t ChatScreenBuffer[kScreenBufferSize];
extern uint8_t ShellScreenBuffer[kScreenBufferSize];
extern uint8_t ChatRowBuffer[kRowBufferSize];

}  // namespace door
