// Facts about the device: the operating system's description and the device model's name.
#pragma once

#include <string>

namespace engine {

struct SystemInfo {
  static std::string operatingSystem();  // e.g. "Linux 6.1.0 x86_64"
  static std::string deviceModel();      // the machine's product name, else "PC"
};

}  // namespace engine
