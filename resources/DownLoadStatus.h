// The hand-over state between a download worker and the frame loop.
#pragma once

#include <cstdint>

#include "engine/ClassDecl.h"

namespace redoubt {

enum class DownLoadStatus : int32_t {
  None = 0,
  DownLoading = 1,
  Retry = 2,  // kept for scripts that name it; the loader never sets it
  Finish = 3,
  Error = 4,
};

// The table of named numbers scripts see.
engine::EnumInfo DeclareDownLoadStatus();

}  // namespace redoubt
