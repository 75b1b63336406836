// The attribution and purchase-verification service: events are recorded as sent; a purchase is
// verified later, on the service's thread, with the state the control surface planned ("passed",
// "failed", "notVerified", or any text a broken service might answer).
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/ServiceThread.h"

namespace redoubt::sim {

struct AttributionEvent {
  std::string token;
  std::optional<double> revenue;
  std::string currency, transactionId;
  std::vector<std::pair<std::string, std::string>> partnerParameters;
};

class SimulatedAttribution {
 public:
  static SimulatedAttribution& Current();  // frame loop
  using Answer = std::function<void(const std::string& state)>;

  // The SDK side. Calls are recorded as "start <token> <environment>", "verification <token>
  // <environment>", "verify android <sku>", "verify ios <sku> <order>" (purchase tokens and
  // receipts are never recorded).
  void Start(const std::string& appToken, const std::string& environment);
  void Track(AttributionEvent event);
  void StartVerification(const std::string& appToken, const std::string& environment);
  void VerifyAndroid(const std::string& sku, const std::string& itemToken, const std::string& developerPayload, Answer answer);
  void VerifyIos(const std::string& receipt, const std::string& orderId, const std::string& sku, Answer answer);

  // The control surface.
  void SetVerificationState(std::string state);
  void Drain() { thread_.Drain(); }
  std::vector<std::string> Calls() const;
  std::vector<AttributionEvent> Events() const;
  // The purchase tokens and receipts it was given, to check they reached the service.
  std::vector<std::string> Proofs() const;

 private:
  void Verify(std::string call, std::string proof, Answer answer);

  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::vector<std::string> proofs_;
  std::vector<AttributionEvent> events_;
  std::string state_ = "passed";
  ServiceThread thread_;
};

}  // namespace redoubt::sim
