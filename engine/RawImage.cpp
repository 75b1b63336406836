#include "engine/RawImage.h"

namespace engine {

bool RawImage::isVisible() const { return isActiveAndEnabled() && texture != nullptr; }

}  // namespace engine
