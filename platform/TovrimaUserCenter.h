// Tracking events for the user center: a signed form post saying which start-up step a device has
// reached before any login. The configuration asset "TovrimaUserCenterConfig" holds the application
// id; the client key, a secret shared with the server, comes from the settings
// ("user_center_client_key"). It prefixes the signed text and is never sent, logged or stored.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/SerializedAsset.h"

namespace redoubt {

class TovrimaUserCenter : public engine::SerializedAsset {
  REDOUBT_CLASS(TovrimaUserCenter, engine::SerializedAsset)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::_appid>("_appid");
    d.template field<&Self::_clientkey>("_clientkey");
    d.template staticField<&TovrimaUserCenter::appid>("appid");
    d.template staticField<&TovrimaUserCenter::clientkey>("clientkey");
    d.template function<&Self::TryInit>("TryInit");
    d.template function<&Self::TrackPreLogin>("TrackPreLogin");
  }

  static constexpr const char* kConfigAsset = "TovrimaUserCenterConfig";
  static constexpr const char* kApi = "/api/stat/prelogin";

  std::string _appid;
  std::string _clientkey;  // kept for old configuration assets; the settings' key is the one used
  static inline engine::StaticValue<std::string> appid;
  static inline engine::StaticValue<std::string> clientkey;

  // Fields in the order they are sent.
  using Fields = std::vector<std::pair<std::string, std::string>>;

  // Takes the application id from the configuration asset and the key from the settings, once.
  static void TryInit();
  // Sends one tracking event; returns at once.
  static void TrackPreLogin(const std::string& ename, int eid, const std::string& einfo, const std::string& ext);
  // Adds "timestamp" (unless present), "appid" and "sig": the MD5 of the client key followed by the
  // values in ascending key order.
  static void AppendSig(Fields& fields);
  static std::string Timestamp();
};

}  // namespace redoubt
