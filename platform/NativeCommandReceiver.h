// A named receiver for answers of the Android side that arrive as JSON texts with a "cmd" member
// (the Google Play login and billing answers). Its method "CallBack" hands the whole text, unchanged,
// to the callback waiting for that command. A command outside its list, one nobody waits for, or a
// text that is not a JSON object is ignored (the last is logged). Frame loop only.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "platform/NativeMessages.h"

namespace redoubt {

class NativeCommandReceiver : public engine::Component, public NativeMessageReceiver {
  REDOUBT_HOST_CLASS(NativeCommandReceiver, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template method<&Self::CallBack>("CallBack");
  }

  using Callback = std::function<void(const std::string& json)>;

  static constexpr std::string_view kGooglePlay = "SDK_GooglePlay";
  static constexpr std::string_view kGooglePlayPay = "SDK_GooglePlayPay";
  static const std::vector<std::string>& GooglePlayCommands();     // "login"
  static const std::vector<std::string>& GooglePlayPayCommands();  // "ConnectBilling", ... "OnBillingDisconnected"

  // The commands this receiver answers.
  void SetCommands(const std::vector<std::string>& commands);
  // The callback for `cmd` (replacing an earlier one; an empty one clears it). Unknown commands are refused.
  bool Wait(const std::string& cmd, Callback callback);

  void CallBack(const std::string& rst);
  bool ReceiveNativeMessage(std::string_view method, const std::string& data) override;

 private:
  std::set<std::string, std::less<>> commands_;
  std::map<std::string, Callback, std::less<>> waiting_;
};

}  // namespace redoubt
