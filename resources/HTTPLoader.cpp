/*
 * Sends one request with several attempts under a watchdog, and builds on it a walk over
 * equivalent hosts. RequestTask and Watchdog share an Attempts record: whichever settles it first
 * decides the answer and stops the other. FailOver wraps that in a Group whose NextHost is also
 * the error callback of LoadFields, so a host that runs out of attempts or time leads to the next.
 * The loaders with a host list differ in the convert step that turns the response into their
 * result, and DownloadTo adds a file write on top of LoadBytes.
 */
#include "resources/HTTPLoader.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/Application.h"
#include "engine/AssetBundle.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/WebRequest.h"
#include "engine/UrlEscape.h"
#include "resources/WritablePath.h"
#include "startup/QuickAcessUtils.h"
#include "startup/WeakNet.h"
#include "startup/YieldHelper.h"

namespace fs = std::filesystem;

namespace redoubt {
namespace {

using engine::WebRequest;

// One Load: whether it has answered (rst or error), and its watchdog, stopped once it has.
struct Attempts {
  bool settled = false;
  // Still an empty handle if the request settles during its own start, because LoadFields starts
  // the watchdog after it.
  engine::TaskHandle watchdog;
};

using Fields = HTTPLoader::Fields;

Fields FieldsOf(const HTTPLoader::Form& form) {
  if (!form) return std::nullopt;
  return WebRequest::Form(form->begin(), form->end());
}

engine::FrameTask RequestTask(std::string url, Fields form, std::function<void(HTTPLoader::Response)> rst,
                              HTTPLoader::Error error, std::shared_ptr<Attempts> state) {
  // At least one attempt, or a group would never answer.
  const int attempts = HTTPLoader::retryCount < 1 ? 1 : HTTPLoader::retryCount;
  // One watchdog spans the whole loop. With 8000 ms and three attempts, two failures of 3 seconds
  // each leave the third attempt 2 seconds.
  for (int i = 1; i <= attempts; ++i) {
    std::shared_ptr<WebRequest> request;
    if (form) request = WebRequest::Post(url, *form);
    else request = WebRequest::Get(url);
    co_await request->SendWebRequest()->Wait();
    if (WeakNet::simulate) co_await engine::WaitSeconds{engine::Random::Range(0.0f, 3.0f)};

    if (request->result() == WebRequest::Result::Success) {
      // Settled comes before the callback, so the watchdog cannot report an error as well,
      // whatever rst does.
      state->settled = true;
      state->watchdog.Stop();
      if (rst) rst(request);
      request.reset();
      co_await engine::NextFrame{};
      co_return;
    }
    engine::Log::Warning(request->error() + " | " + url);
    request.reset();
    // Earlier failures are just logged and the loop goes straight on; the caller hears of the last
    // one alone.
    if (i == attempts) {
      state->settled = true;
      state->watchdog.Stop();
      if (error) error();
    }
  }
}

engine::FrameTask Watchdog(engine::TaskHandle request, HTTPLoader::Error error, std::shared_ptr<Attempts> state) {
  // The setting is in milliseconds and the wait in seconds, so 8000 becomes 8.0.
  co_await engine::WaitSeconds{HTTPLoader::timeout / 1000.0};
  if (state->settled || request.done()) co_return;
  state->settled = true;
  request.Stop();  // drops the transfer in flight
  if (error) error();
}

// The fail-over over the hosts of one call.
struct Group : std::enable_shared_from_this<Group> {
  std::vector<std::string> hosts;
  HTTPLoader::Api api;
  Fields form;
  std::function<void(const HTTPLoader::Response&, Group&)> convert;  // the success step
  HTTPLoader::Error error;
  // Index of the host to try next, equal to the number of hosts already tried.
  size_t next = 0;
  bool answered = false;

  std::string UrlOf(const std::string& host) const { return api ? engine::UrlPathCombine(host, *api) : host; }

  void NextHost() {
    if (answered) return;
    if (next >= hosts.size()) {
      Fail();
      return;
    }
    // The callbacks keep the group alive, since FailOver drops its own pointer on return. The
    // index moves on before the request starts, so even an immediate error finds the following
    // host: with two hosts, the first error sees 1 and tries the second, the next sees 2 and ends
    // in Fail.
    auto self = shared_from_this();
    HTTPLoader::LoadFields(
        UrlOf(hosts[next++]), form,
        [self](HTTPLoader::Response response) {
          if (self->answered) return;
          // From here the host walk is over: a convert step that rejects the body reports the
          // error itself and no other host is asked.
          self->answered = true;
          self->convert(response, *self);
        },
        [self] { self->NextHost(); });
  }
  void Fail() {
    answered = true;
    if (error) error();
  }
};

void FailOver(const HTTPLoader::Hosts& hosts, const HTTPLoader::Api& api, const Fields& form,
              std::function<void(const HTTPLoader::Response&, Group&)> convert, HTTPLoader::Error error) {
  // Without hosts the error runs before this function returns.
  if (!hosts || hosts->empty()) {
    if (error) error();
    return;
  }
  auto group = std::make_shared<Group>();
  group->hosts = *hosts;
  group->api = api;
  group->form = form;
  group->convert = std::move(convert);
  group->error = std::move(error);
  group->NextHost();
}

// Replaces `to` only once every byte is on disk.
void WriteWhole(const fs::path& to, const engine::Bytes& bytes) {
  // The partial file lies beside the target, so the rename stays within one folder.
  const fs::path part = to.string() + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) throw std::system_error(errno, std::generic_category(), "cannot create " + part.string());
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Buffered bytes can still fail on their way out, so the flush comes before the check. The end
    // of the scope then closes the file ahead of the rename.
    out.flush();
    if (!out) {
      std::error_code ignored;
      fs::remove(part, ignored);
      throw std::system_error(errno, std::generic_category(), "cannot write " + part.string());
    }
  }
  std::error_code failed;
  // The error code form does not throw, which leaves room to remove the partial file first.
  fs::rename(part, to, failed);
  if (failed) {
    std::error_code ignored;
    fs::remove(part, ignored);
    throw fs::filesystem_error("cannot replace the file", part, to, failed);
  }
}

}  // namespace

engine::TaskHandle HTTPLoader::Load(const std::string& url, const Form& form, std::function<void(Response)> rst,
                                    Error error) {
  return LoadFields(url, FieldsOf(form), std::move(rst), std::move(error));
}

engine::TaskHandle HTTPLoader::LoadFields(const std::string& url, const Fields& form,
                                          std::function<void(Response)> rst, Error error) {
  auto state = std::make_shared<Attempts>();
  engine::TaskHandle request = YieldHelper::StartYield(RequestTask(url, form, std::move(rst), error, state));
  // A request that settled during its start needs no watchdog, and has already made its one call
  // to stop it.
  if (!state->settled) state->watchdog = YieldHelper::StartYield(Watchdog(request, std::move(error), state));
  return request;
}

void HTTPLoader::LoadString(const Hosts& hosts, const Api& api, const Form& form, std::function<void(std::string)> rst,
                            Error error) {
  LoadStringFields(hosts, api, FieldsOf(form), std::move(rst), std::move(error));
}

void HTTPLoader::LoadStringFields(const Hosts& hosts, const Api& api, const Fields& form,
                                  std::function<void(std::string)> rst, Error error) {
  FailOver(
      hosts, api, form, [rst = std::move(rst)](const Response& r, Group&) { if (rst) rst(r->text()); },
      std::move(error));
}

void HTTPLoader::LoadBytes(const Hosts& hosts, const Api& api, std::function<void(engine::Bytes)> rst, Error error) {
  FailOver(
      hosts, api, std::nullopt, [rst = std::move(rst)](const Response& r, Group&) { if (rst) rst(r->data()); },
      std::move(error));
}

void HTTPLoader::LoadAssetBundle(const Hosts& hosts, const Api& api,
                                 std::function<void(std::shared_ptr<engine::AssetBundle>)> rst, Error error) {
  FailOver(
      hosts, api, std::nullopt,
      [rst = std::move(rst)](const Response& r, Group& group) {
        std::string why;
        auto bundle = engine::AssetBundle::LoadFromMemory(r->data(), &why);
        if (!bundle) {
          engine::Log::Warning(why + " | " + r->url());
          if (group.error) group.error();
          return;
        }
        if (rst) rst(std::move(bundle));
      },
      std::move(error));
}

void HTTPLoader::DownloadTo(const Hosts& hosts, const Api& api, const std::string& to, std::function<void()> suc,
                            Error error) {
  LoadBytes(
      hosts, api,
      [hosts, api, to, suc = std::move(suc), error](engine::Bytes bytes) {
        try {
          // A refusal is thrown so that it shares the log and error path of a failed write.
          if (std::string refused = WritablePath::Refusal(to); !refused.empty()) throw std::runtime_error(refused);
          const fs::path folder = fs::path(to).parent_path();
          if (!folder.empty()) QuickAcessUtils::CheckDirectory(folder.string(), false);
          WriteWhole(to, bytes);
        } catch (const std::exception& e) {
          // The host list can be read here because FailOver turns a missing or empty one away
          // before bytes arrive. The first host is logged, whichever one answered.
          engine::Log::Warning(std::string(e.what()) + " | " + hosts->front() + "/" + api.value_or(""));
          if (error) error();
          return;
        }
        // Outside the try block, so an exception from suc is not taken for a failed write and
        // error does not follow it.
        if (suc) suc();
      },
      error);
}

}  // namespace redoubt
