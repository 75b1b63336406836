// Stand-ins for the SDK wrappers that the start-up steps start (Facebook, Google Play login and
// billing), until those wrappers are built. Each keeps what it was asked in a
// record that tests read, and reports ready at once, as the real wrapper does. Frame loop only.
#pragma once

#include <string>
#include <vector>

namespace redoubt {

struct SdkStandIns {
  // Everything the stand-ins were asked, in order ("facebook start", ...).
  static std::vector<std::string>& Record();
};

struct FacebookStandIn {
  static void Start();
};
struct GooglePlayStandIn {
  static void Start();
};
struct GooglePlayPayStandIn {
  static void Start();
};

}  // namespace redoubt
