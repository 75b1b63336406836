// Stand-ins for the SDK wrappers that the start-up steps start (attribution, crash reports, Facebook,
// Google Play login and billing), until those wrappers are built. Each keeps what it was asked in a
// record that tests read, and reports ready at once, as the real wrapper does. Frame loop only.
#pragma once

#include <string>
#include <vector>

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
