#include "door/runtime/chat.h"

namespace door {

// Chat with the caller is not built yet: F10 does nothing for now.
void DoorChat() {}

}  // namespace door
