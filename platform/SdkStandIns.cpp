#include "platform/SdkStandIns.h"


namespace redoubt {

std::vector<std::string>& SdkStandIns::Record() {
  static std::vector<std::string> record;
  return record;
}

void AttributionStandIn::Start(const std::string& appToken) {
  SdkStandIns::Record().push_back("attribution start " + appToken);
}
void AttributionStandIn::MarkStarted() { SdkStandIns::Record().push_back("attribution started"); }
void AttributionStandIn::StartPurchaseVerification(const std::string& appToken, bool production) {
  SdkStandIns::Record().push_back("purchase verification " + appToken + (production ? " production" : " sandbox"));
}
void AttributionStandIn::HoldForManualStart(const std::string& androidToken, const std::string&) {
  SdkStandIns::Record().push_back("attribution held " + androidToken);
}

void CrashReportStandIn::Start(const std::string& appId) { SdkStandIns::Record().push_back("crash reports start " + appId); }
void FacebookStandIn::Start() { SdkStandIns::Record().push_back("facebook start"); }
void GooglePlayStandIn::Start() { SdkStandIns::Record().push_back("google play start"); }
void GooglePlayPayStandIn::Start() { SdkStandIns::Record().push_back("google play billing start"); }

}  // namespace redoubt
