/*
 * Reads system facts from uname and the Linux DMI product name, with a fixed answer when either
 * cannot be read.
 */
#include "engine/SystemInfo.h"

#include <sys/utsname.h>

#include <fstream>

namespace engine {

std::string SystemInfo::operatingSystem() {
  utsname u{};
  if (uname(&u) != 0) return "Linux";
  return std::string(u.sysname) + " " + u.release + " " + u.machine;
}

std::string SystemInfo::deviceModel() {
  std::ifstream in("/sys/devices/virtual/dmi/id/product_name");
  std::string name;
  if (in && std::getline(in, name) && !name.empty()) return name;
  return "PC";
}

}  // namespace engine
