/*
 * Finds a link-layer address by walking the system's interface list and writes it as hexadecimal
 * text.
 */
#include "platform/NetworkInterfaces.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace redoubt {

std::optional<engine::Bytes> FirstHardwareAddress() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  // Frees the whole list on each return below; the address is copied out before that happens.
  std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);
  for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || (entry->ifa_flags & IFF_LOOPBACK)) continue;
    sockaddr_ll link{};
    // Copied into a real sockaddr_ll rather than read through a cast pointer of another type.
    std::memcpy(&link, entry->ifa_addr, sizeof link);
    // An entry with no address, or a length beyond the array, is passed over.
    if (link.sll_halen == 0 || link.sll_halen > sizeof link.sll_addr) continue;
    return engine::Bytes(link.sll_addr, link.sll_addr + link.sll_halen);
  }
  return std::nullopt;
}

std::string HardwareAddressText(const std::optional<engine::Bytes>& address) {
  if (!address || address->empty()) return "NULL";
  std::string text;
  char digits[3];
  for (uint8_t byte : *address) {
    // Two digits per byte keep leading zeros: 0x0A gives "0A", and six bytes give twelve
    // characters.
    std::snprintf(digits, sizeof digits, "%02X", byte);
    text += digits;
  }
  return text;
}

}  // namespace redoubt
