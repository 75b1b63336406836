// The hardware address of this machine's first network interface (loopback skipped).
#pragma once

#include <optional>
#include <string>

#include "engine/Bytes.h"

namespace redoubt {

std::optional<engine::Bytes> FirstHardwareAddress();
// Uppercase hexadecimal digits without separators, or "NULL" for no address.
std::string HardwareAddressText(const std::optional<engine::Bytes>& address);

}  // namespace redoubt
