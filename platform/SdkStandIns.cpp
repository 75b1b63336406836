/*
 * Each start call appends one line to a single process-wide list, which so shows the starts
 * requested and their order.
 */
#include "platform/SdkStandIns.h"


namespace redoubt {

std::vector<std::string>& SdkStandIns::Record() {
  static std::vector<std::string> record;
  return record;
}

void FacebookStandIn::Start() { SdkStandIns::Record().push_back("facebook start"); }
void GooglePlayStandIn::Start() { SdkStandIns::Record().push_back("google play start"); }
void GooglePlayPayStandIn::Start() { SdkStandIns::Record().push_back("google play billing start"); }

}  // namespace redoubt
