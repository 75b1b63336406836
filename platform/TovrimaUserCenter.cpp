/*
 * Builds a signed form about one start-up step and posts it; the reply reaches callbacks that just
 * write to the log. TrackPreLogin has TryInit fill the shared appid and clientkey, takes the host
 * from ver.txt, gathers the device fields, lets AppendSig complete the form and hands it to the
 * HTTP loader. A standard exception on that path ends as one error line in the log and does not
 * reach the caller.
 */
#include "platform/TovrimaUserCenter.h"

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/SystemInfo.h"
#include "platform/NativeExtension.h"
#include "resources/CryptographHelper.h"
#include "resources/HTTPLoader.h"
#include "resources/Loader.h"

namespace redoubt {

void TovrimaUserCenter::TryInit() {
  // A non-empty appid marks the set-up as done. If the asset's _appid is empty the mark stays
  // unset, and the next call loads the asset again.
  if (!appid.get().empty()) return;
  auto config = engine::Resources::Load<TovrimaUserCenter>(kConfigAsset);
  if (!config) throw std::runtime_error(std::string("the configuration asset ") + kConfigAsset + " is missing");
  appid = config->_appid;
  // A key that is already set is kept; the settings are read just to fill an empty one.
  if (clientkey.get().empty()) clientkey = engine::Settings::Current().Text("user_center_client_key");
}

std::string TovrimaUserCenter::Timestamp() {
  using namespace std::chrono;
  // The cast drops the fraction: 12.9 seconds after the epoch gives "12".
  return std::to_string(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

// Needs TryInit first, because appid and clientkey go into the result as they stand.
void TovrimaUserCenter::AppendSig(Fields& fields) {
  auto has = [&](const std::string& key) {
    return std::any_of(fields.begin(), fields.end(), [&](auto& f) { return f.first == key; });
  };
  if (!has("timestamp")) fields.emplace_back("timestamp", Timestamp());
  fields.emplace_back("appid", appid);
  // A copy is sorted so that the form keeps its sending order, with "sig" at the end.
  Fields sorted = fields;
  std::stable_sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::string signedText = clientkey;
  // Values are joined without keys or separators. With key K, appid 7, os x and timestamp 50 the
  // text is "K7x50", since appid < os < timestamp.
  for (auto& [key, value] : sorted) signedText += value;
  fields.emplace_back("sig", CryptographHelper::Md5String(signedText));
}

void TovrimaUserCenter::TrackPreLogin(const std::string& ename, int eid, const std::string& einfo, const std::string& ext) {
  try {
    TryInit();
    std::optional<std::string> ver = Loader::BlockLoadText(engine::Application::streamingAssetsPath() + "/ver.txt");
    if (!ver) throw std::runtime_error("ver.txt cannot be read");
    auto json = nlohmann::json::parse(*ver);
    if (!json.is_object() || !json.contains("logdata_url")) throw std::runtime_error("ver.txt has no \"logdata_url\"");
    // Each shape is tested before the next access, so the log tells which part of ver.txt is
    // unusable. Just the first entry serves as host.
    if (!json["logdata_url"].is_array()) throw std::runtime_error("\"logdata_url\" of ver.txt is not a list");
    if (json["logdata_url"].empty()) throw std::runtime_error("\"logdata_url\" of ver.txt is an empty list");
    if (!json["logdata_url"][0].is_string())
      throw std::runtime_error("the first \"logdata_url\" of ver.txt is not a text");
    std::string host = json["logdata_url"][0].get<std::string>();
    NativeValue id = NativeExtension::TryCall("GetDeviceId", {});
    std::string deviceId;
    if (!id.ToText(deviceId)) throw std::runtime_error("the device id is unavailable");

    Fields fields = {{"event_id", ename},
                     {"event_sn", std::to_string(eid)},
                     {"event_info", einfo},
                     {"ext_info", ext},
                     {"client_id", "base"},
                     {"open_udid", deviceId},
                     {"os_type", "android"},
                     {"os", engine::SystemInfo::operatingSystem()},
                     {"device_info", engine::SystemInfo::deviceModel()},
                     {"client_ver", engine::Application::version()}};
    // Comes after the last field, since a field added later would not be covered by the signature.
    AppendSig(fields);
    engine::Log::Info("post:" + ename);
    HTTPLoader::LoadStringFields(
        std::vector<std::string>{host}, std::string(kApi), fields,
        [](std::string response) { engine::Log::Info("Report:" + response); },
        [] { engine::Log::Error("Report Error"); });
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
  }
}

}  // namespace redoubt
