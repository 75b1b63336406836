// Small requests to the game's web services with fail-over: a list of equivalent hosts and a path;
// each host gets `retryCount` attempts and at most `timeout` milliseconds of scaled game time (the
// watchdog), then the next host is tried. The body reaches the caller as text, bytes, an asset bundle
// or a file on disk. `rst` is called at most once per call and `error` at most once, never both.
//
// Everything runs as frame tasks on YieldHelper through the engine's web requests, so a restart stops
// every pending request without calling back. Frame loop only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Bytes.h"
#include "engine/ClassDecl.h"
#include "engine/FrameTask.h"

namespace engine {
class AssetBundle;
class WebRequest;
}  // namespace engine

namespace redoubt {

class HTTPLoader {
  REDOUBT_PLAIN_CLASS(HTTPLoader)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template staticField<&HTTPLoader::retryCount>("retryCount");
    d.template staticField<&HTTPLoader::timeout>("timeout");
    d.template function<&Self::LoadString>("LoadString");
    d.template function<&Self::LoadBytes>("LoadBytes");
    d.template function<&Self::LoadAssetBundle>("LoadAssetBundle");
    d.template function<&Self::DownloadTo>("DownloadTo");
    d.template function<&Self::Load>("Load");
  }

  static inline engine::StaticValue<int> retryCount{3};  // attempts per host
  static inline engine::StaticValue<int> timeout{8000};  // watchdog per host, milliseconds of scaled game time

  using Hosts = std::optional<std::vector<std::string>>;
  using Api = std::optional<std::string>;
  // Form fields sent URL-encoded as a POST (scripts' tables, in key order); none sends a GET.
  using Form = std::optional<std::map<std::string, std::string>>;
  // Form fields in the order they are sent; none sends a GET.
  using Fields = std::optional<std::vector<std::pair<std::string, std::string>>>;
  using Error = std::function<void()>;
  using Response = std::shared_ptr<engine::WebRequest>;

  static void LoadString(const Hosts& hosts, const Api& api, const Form& form, std::function<void(std::string)> rst,
                         Error error);
  static void LoadBytes(const Hosts& hosts, const Api& api, std::function<void(engine::Bytes)> rst, Error error);
  // The body opened as an asset bundle; a body that is no bundle counts as a failure.
  static void LoadAssetBundle(const Hosts& hosts, const Api& api,
                              std::function<void(std::shared_ptr<engine::AssetBundle>)> rst, Error error);
  // The body written to the file `to` (its folder is created; a file there is replaced).
  static void DownloadTo(const Hosts& hosts, const Api& api, const std::string& to, std::function<void()> suc,
                         Error error);
  // One address with the retries and the watchdog; the building block of the others. Returns the
  // request task.
  static engine::TaskHandle Load(const std::string& url, const Form& form, std::function<void(Response)> rst,
                                 Error error);

  // Host only: the same with the form fields sent in the order given.
  static void LoadStringFields(const Hosts& hosts, const Api& api, const Fields& form,
                               std::function<void(std::string)> rst, Error error);
  static engine::TaskHandle LoadFields(const std::string& url, const Fields& form,
                                       std::function<void(Response)> rst, Error error);
};

}  // namespace redoubt
