#include "host/host.h"

#include <cstdlib>

namespace host {

namespace {
Host* activeHost = nullptr;
}

Host& ActiveHost() {
  if (activeHost == nullptr) std::abort();  // a program forgot to install its host
  return *activeHost;
}

void SetActiveHost(Host* host) { activeHost = host; }

}  // namespace host
