#include "platform/SdkStandIns.h"

#include "startup/SingtonMng.h"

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

AdsStandIn* AdsStandIn::instance() { return SingtonMng::GetMonoDontDestroy<AdsStandIn>(); }

void AdsStandIn::Initialize(std::function<void()> onReady) {
  SdkStandIns::Record().push_back("ads start");
  if (ready_) {
    if (onReady) onReady();
    return;
  }
  if (waiting_.empty()) framesLeft_ = kReadyFrames;
  waiting_.push_back(std::move(onReady));
}

void AdsStandIn::Update() {
  if (waiting_.empty() || --framesLeft_ > 0) return;
  ready_ = true;
  SdkStandIns::Record().push_back("ads ready");
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& onReady : waiting)
    if (onReady) onReady();
}

void CrashReportStandIn::Start(const std::string& appId) { SdkStandIns::Record().push_back("crash reports start " + appId); }
void FacebookStandIn::Start() { SdkStandIns::Record().push_back("facebook start"); }
void GooglePlayStandIn::Start() { SdkStandIns::Record().push_back("google play start"); }
void GooglePlayPayStandIn::Start() { SdkStandIns::Record().push_back("google play billing start"); }

}  // namespace redoubt
