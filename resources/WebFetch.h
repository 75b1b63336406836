// Internal to resources/: whole-body web requests through the engine's web module, blocking (boot
// reads) or as a frame-task wait (pictures). Addresses may be file:// as well.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/Bytes.h"

namespace redoubt {

struct WebFetch {
  // The body of a GET of `url`, spinning without yielding to the frame loop until it ends; none
  // with `error` set (the transfer's error text) when it fails.
  static std::optional<engine::Bytes> Blocking(const std::string& url, std::string* error);
};

}  // namespace redoubt
