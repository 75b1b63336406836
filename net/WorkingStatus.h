// The state of one game connection. Written by whoever connects, takes over a socket or closes;
// read by the worker threads as their loop condition.
#pragma once

#include <cstdint>

namespace redoubt {

enum class WorkingStatus : int32_t {
  None = 0,
  Connecting = 1,  // resolving and connecting
  Working = 2,     // the socket is connected (the handshake may still be on its way)
  Close = 3,
};

}  // namespace redoubt
