// Stand-ins for the SDK wrappers that the start-up steps start (attribution, ads, crash reports,
// Facebook, Google Play login and billing), until those wrappers are built. Each keeps what it was
// asked in a record that tests read, and reports ready the way the real wrapper will: at once, except
// the ad network, which reports a few frames later. Frame loop only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "startup/ISington.h"

namespace redoubt {

struct SdkStandIns {
  // Everything the stand-ins were asked, in order ("attribution start <token>", ...).
  static std::vector<std::string>& Record();
};

struct AttributionStandIn {
  static void Start(const std::string& appToken);
  static void MarkStarted();
  static void StartPurchaseVerification(const std::string& appToken, bool production);
  // Keeps the tokens for a start the scripts make later.
  static void HoldForManualStart(const std::string& androidToken, const std::string& iosToken);
};

// Ready `kReadyFrames` frames after Start, as an ad network reports from its own initialisation.
// A persistent service, so a restart in between does not lose the report.
class AdsStandIn : public engine::Component, public ISington {
  REDOUBT_HOST_CLASS(AdsStandIn, engine::Component)
 public:
  template <class D>
  static void Declare(D&) {}
  static constexpr int kReadyFrames = 3;

  static AdsStandIn* instance();
  void Initialize(std::function<void()> onReady);
  void SingtonInit() override {}
  void Update() override;

 private:
  std::vector<std::function<void()>> waiting_;
  int framesLeft_ = 0;
  bool ready_ = false;
};

struct CrashReportStandIn {
  static void Start(const std::string& appId);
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
