// What the network service tells the scripts about their connection.
#pragma once

#include <cstdint>

#include "engine/ClassDecl.h"

namespace redoubt {

enum class NetEventType : int32_t {
  CONNECT = 0,        // ready for messages
  CONNECT_ERROR = 1,  // no host could be connected, or the encrypted handshake failed
  CLOSE = 2,          // a working connection has ended
};

// The table of named numbers scripts see.
engine::EnumInfo DeclareNetEventType();

}  // namespace redoubt
