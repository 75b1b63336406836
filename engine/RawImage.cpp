#include "engine/RawImage.h"

// Everything is in the header; this file keeps the one-class-one-pair layout and its class record.
namespace engine {
template const ClassInfo& ClassOf<RawImage>();
}  // namespace engine
