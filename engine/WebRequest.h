// Web requests over libcurl: GET and form POST of http://, https:// and file:// addresses, with the
// body as bytes, UTF-8 text, a decoded picture or an asset bundle, the status and an error text.
//
//   auto request = WebRequest::GetTexture(url);
//   request->SetTimeout(10);
//   co_await request->SendWebRequest()->Wait();
//   if (request->result() == WebRequest::Result::Success) use(request->texture());
//
// Transfers run inside libcurl's multi interface, driven from the frame loop (once per frame by the
// asynchronous-operation pump, or by WaitForCompletion); completion is therefore only ever seen on
// the frame loop. The owner of the shared pointer owns the transfer: Abort() stops it, and so does
// the request's destruction (its operation then completes as aborted). HTTPS certificates are
// verified; only http, https and file addresses are accepted, and redirects may only go to http or
// https. Frame loop only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/AsyncOperation.h"
#include "engine/Bytes.h"
#include "engine/ClassDecl.h"

namespace engine {

class AssetBundle;
class Texture2D;
class WebRequest;

// The operation of one sent request.
class WebRequestAsyncOperation : public AsyncOperation {
 public:
  // The request, or null once its owner has destroyed it.
  WebRequest* webRequest() const { return request_; }

  explicit WebRequestAsyncOperation(WebRequest* request) : request_(request) {}

 protected:
  bool Poll() override;

 private:
  friend class WebRequest;
  WebRequest* request_;
};

class WebRequest {
  REDOUBT_PLAIN_CLASS(WebRequest)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::url, nullptr>("url");
    d.template property<&Self::isDone, nullptr>("isDone");
    d.template property<&Self::error, nullptr>("error");
    d.template property<&Self::responseCode, nullptr>("responseCode");
    d.template property<&Self::text, nullptr>("text");
    d.template property<&Self::downloadProgress, nullptr>("downloadProgress");
    d.template property<&Self::timeout, &Self::SetTimeout>("timeout");
    d.template method<&Self::SetRequestHeader>("SetRequestHeader");
    d.template method<&Self::GetResponseHeader>("GetResponseHeader");
    d.template method<&Self::Abort>("Abort");
  }

  enum class Result { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };
  enum class Download { Buffer, Texture, AssetBundle };
  using Form = std::vector<std::pair<std::string, std::string>>;

  static std::shared_ptr<WebRequest> Get(std::string url);
  static std::shared_ptr<WebRequest> GetTexture(std::string url);
  static std::shared_ptr<WebRequest> GetAssetBundle(std::string url);
  // A POST of the fields as application/x-www-form-urlencoded, in order.
  static std::shared_ptr<WebRequest> Post(std::string url, const Form& fields);

  WebRequest(std::string url, Download download);
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;
  ~WebRequest();

  // Before sending.
  void SetRequestHeader(const std::string& name, const std::string& value);
  int timeout() const { return timeoutSeconds_; }
  void SetTimeout(int seconds) { timeoutSeconds_ = seconds; }  // 0: none

  // Starts the transfer (once; later calls give the same operation).
  std::shared_ptr<WebRequestAsyncOperation> SendWebRequest();
  void Abort();

  const std::string& url() const { return url_; }
  bool isDone() const { return result_ != Result::InProgress; }
  Result result() const { return result_; }
  // Empty on success; the transfer's error, "HTTP/1.1 404 Not Found" for an error status,
  // "Request timeout", "Request aborted", or why the picture or bundle could not be made.
  const std::string& error() const { return error_; }
  long responseCode() const { return status_; }
  const Bytes& data() const { return body_; }
  std::string text() const;
  const std::shared_ptr<Texture2D>& texture() const { return texture_; }
  const std::shared_ptr<AssetBundle>& assetBundle() const { return bundle_; }
  float downloadProgress() const;
  uint64_t downloadedBytes() const { return body_.size(); }
  std::string GetResponseHeader(const std::string& name) const;

  // One round of every running transfer (the pump calls this; also for blocking waits).
  static void DriveAll();

  // Internal: libcurl's callbacks.
  struct Transfer;

 private:
  void Complete(int curlCode);
  void Fail(Result result, std::string error);

  std::string url_;
  Download download_;
  std::string postBody_;
  bool post_ = false;
  std::vector<std::string> headers_;
  int timeoutSeconds_ = 0;
  std::unique_ptr<Transfer> transfer_;
  std::shared_ptr<WebRequestAsyncOperation> operation_;
  Result result_ = Result::InProgress;
  std::string error_;
  long status_ = 0;
  Bytes body_;
  std::map<std::string, std::string> responseHeaders_;  // lower-case names
  std::string statusLine_;
  std::shared_ptr<Texture2D> texture_;
  std::shared_ptr<AssetBundle> bundle_;
};

}  // namespace engine
