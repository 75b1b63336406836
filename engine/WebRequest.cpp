/*
 * Runs web and file transfers through one process-wide libcurl multi handle and turns each outcome
 * into a result, an error text and, where asked for, a texture or bundle. SendWebRequest sets up
 * an easy handle and enters it in the running map; DriveAll, reached from an operation's Poll,
 * advances the running transfers together while callbacks fill body, status line and headers. A
 * finished transfer leaves the map and the multi handle before Complete settles its result. curl
 * keeps raw pointers into the request, so a running one must be detached before it is destroyed.
 */
#include "engine/WebRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "engine/AssetBundle.h"
#include "engine/Texture2D.h"
#include "engine/Utf.h"

namespace engine {

namespace {
// Points into the owning request, so the header callback can write there without access to the
// class's private members.
struct HeaderSink {
  std::string* statusLine;
  std::map<std::string, std::string>* headers;
};
}  // namespace

// What curl needs for one transfer. The header list, error buffer and sink are passed to curl by
// pointer and must stay in place as long as the easy handle.
struct WebRequest::Transfer {
  CURL* easy = nullptr;
  HeaderSink sink{};
  curl_slist* headers = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  bool running = false;

  ~Transfer() {
    // The handle goes first because it still refers to the header list.
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
  }
};

namespace {

// One multi handle for the process; deliberately never destroyed, so that requests held by other
// static objects can still detach from it at exit.
struct Multi {
  CURLM* handle = nullptr;
  // Maps an easy handle back to its request; the pointers are not owning, so each request removes
  // itself in Abort or its destructor.
  std::map<CURL*, WebRequest*> running;
  Multi() { handle = curl_multi_init(); }
};

// Global curl setup runs here, inside the static's initialiser, so it happens once and ahead of
// the multi handle.
Multi& TheMulti() {
  static Multi* multi = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return new Multi();
  }();
  return *multi;
}

// Appends one chunk to the request's body; curl may call it many times per transfer. Returning a
// number other than the bytes received would make curl fail the transfer.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<Bytes*>(user);
  body->insert(body->end(), data, data + size * count);
  return size * count;
}

std::string Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return std::string(s.substr(a, b - a));
}


size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<HeaderSink*>(user);
  std::string_view line(data, size * count);
  if (line.substr(0, 5) == "HTTP/") {
    *sink->statusLine = Trim(line);  // each redirect hop starts afresh
    sink->headers->clear();
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    (*sink->headers)[AsciiLower(Trim(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
  }
  return size * count;
}

// Joins fields as name=value with "&" between them, percent-escaping both sides, so "a b" becomes
// "a%20b". An empty pair still adds "=", which keeps the separator test on body correct for the
// next field.
std::string FormEncode(CURL* easy, const WebRequest::Form& fields) {
  std::string body;
  for (auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    // A length of 0 makes curl measure the string itself, which still works for an empty name
    // because data() is null-terminated.
    char* n = curl_easy_escape(easy, name.data(), static_cast<int>(name.size()));
    char* v = curl_easy_escape(easy, value.data(), static_cast<int>(value.size()));
    body += std::string(n ? n : "") + "=" + (v ? v : "");
    curl_free(n);
    curl_free(v);
  }
  return body;
}

}  // namespace

// One poll advances every running transfer, not just this one, so a later operation may find its
// request already done. A null request counts as finished.
bool WebRequestAsyncOperation::Poll() {
  if (request_ && !request_->isDone()) WebRequest::DriveAll();
  return !request_ || request_->isDone();
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) { return std::make_shared<WebRequest>(std::move(url), Download::Buffer); }
std::shared_ptr<WebRequest> WebRequest::GetTexture(std::string url) {
  return std::make_shared<WebRequest>(std::move(url), Download::Texture);
}
std::shared_ptr<WebRequest> WebRequest::GetAssetBundle(std::string url) {
  return std::make_shared<WebRequest>(std::move(url), Download::AssetBundle);
}
std::shared_ptr<WebRequest> WebRequest::Post(std::string url, const Form& fields) {
  auto request = std::make_shared<WebRequest>(std::move(url), Download::Buffer);
  request->post_ = true;
  // Called only for its side effect: curl's global setup must precede the first easy handle.
  TheMulti();
  CURL* scratch = curl_easy_init();
  request->postBody_ = FormEncode(scratch, fields);
  curl_easy_cleanup(scratch);
  request->headers_.push_back("Content-Type: application/x-www-form-urlencoded");
  return request;
}

WebRequest::WebRequest(std::string url, Download download) : url_(std::move(url)), download_(download) {}

WebRequest::~WebRequest() {
  if (transfer_ && transfer_->running) {
    Multi& m = TheMulti();
    // The transfer must leave the multi handle before its easy handle is cleaned up, which happens
    // when transfer_ is destroyed after this body.
    curl_multi_remove_handle(m.handle, transfer_->easy);
    m.running.erase(transfer_->easy);
  }
  if (operation_) operation_->request_ = nullptr;  // completes as aborted on the next poll
}

void WebRequest::SetRequestHeader(const std::string& name, const std::string& value) {
  // A line break could add further header lines to the request, and a colon in the name would move
  // the split; such a header is dropped silently.
  if (name.find_first_of(":\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) return;
  headers_.push_back(name + ": " + value);
}

// Every path, including the failed ones, returns a tracked operation, so callers can wait on it
// without checking first. Failures show in result().
std::shared_ptr<WebRequestAsyncOperation> WebRequest::SendWebRequest() {
  if (operation_) return operation_;
  operation_ = std::make_shared<WebRequestAsyncOperation>(this);
  if (isDone()) {  // aborted before it was sent
    // The result is already set, so the operation's first Poll reports it finished.
    AsyncOperation::Track(operation_);
    return operation_;
  }
  Multi& m = TheMulti();
  transfer_ = std::make_unique<Transfer>();
  Transfer& t = *transfer_;
  t.easy = curl_easy_init();
  if (!t.easy) {
    Fail(Result::ConnectionError, "cannot start a transfer");
    AsyncOperation::Track(operation_);
    return operation_;
  }
  curl_easy_setopt(t.easy, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(t.easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
  // Leaves out file, so a web response cannot redirect the request to a local file.
  curl_easy_setopt(t.easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(t.easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(t.easy, CURLOPT_MAXREDIRS, 10L);
  // Keeps curl from using signals for its timeouts, which would affect the whole process.
  curl_easy_setopt(t.easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(t.easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(t.easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
  curl_easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(t.easy, CURLOPT_WRITEDATA, &body_);
  curl_easy_setopt(t.easy, CURLOPT_PRIVATE, this);
  // Zero and negative values both leave curl's option unset.
  if (timeoutSeconds_ > 0) curl_easy_setopt(t.easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutSeconds_) * 1000L);
  if (post_) {
    curl_easy_setopt(t.easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody_.size()));
    // curl does not copy this data; postBody_ has to stay unchanged until the transfer ends. The
    // size is given separately, so zero bytes in the body are kept.
    curl_easy_setopt(t.easy, CURLOPT_POSTFIELDS, postBody_.c_str());
  }
  for (auto& h : headers_) t.headers = curl_slist_append(t.headers, h.c_str());
  if (t.headers) curl_easy_setopt(t.easy, CURLOPT_HTTPHEADER, t.headers);
  t.sink = {&statusLine_, &responseHeaders_};
  curl_easy_setopt(t.easy, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(t.easy, CURLOPT_HEADERDATA, &t.sink);
  if (curl_multi_add_handle(m.handle, t.easy) != CURLM_OK) {
    Fail(Result::ConnectionError, "cannot start a transfer");
  } else {
    t.running = true;
    m.running[t.easy] = this;
    int stillRunning = 0;
    // This can already run callbacks, also for other transfers, but results are collected only in
    // DriveAll, so no request completes inside this call.
    curl_multi_perform(m.handle, &stillRunning);  // connect now rather than a frame later
  }
  AsyncOperation::Track(operation_);
  return operation_;
}

// Lets curl do whatever work is ready without blocking, then collects the transfers that ended.
void WebRequest::DriveAll() {
  Multi& m = TheMulti();
  if (m.running.empty()) return;
  int stillRunning = 0;
  curl_multi_perform(m.handle, &stillRunning);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(m.handle, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    auto it = m.running.find(msg->easy_handle);
    if (it == m.running.end()) continue;
    WebRequest* request = it->second;
    // Copied now because removing the handle invalidates msg.
    CURLcode code = msg->data.result;
    m.running.erase(it);
    curl_multi_remove_handle(m.handle, request->transfer_->easy);
    // Cleared before Complete so that neither Abort nor the destructor detaches the handle a
    // second time.
    request->transfer_->running = false;
    request->Complete(static_cast<int>(code));
  }
}

// Leaves a finished request and its result untouched. Before sending, it only records the failure,
// which SendWebRequest then finds. Body bytes already received are kept.
void WebRequest::Abort() {
  if (isDone()) return;
  if (transfer_ && transfer_->running) {
    Multi& m = TheMulti();
    curl_multi_remove_handle(m.handle, transfer_->easy);
    m.running.erase(transfer_->easy);
    transfer_->running = false;
  }
  Fail(Result::ConnectionError, "Request aborted");
}

void WebRequest::Fail(Result result, std::string error) {
  result_ = result;
  error_ = std::move(error);
}

// Checks in order: transfer error, HTTP status, then decoding. Each failure returns early, so a
// 404 page is never decoded as a picture, though its bytes stay in body_.
void WebRequest::Complete(int curlCode) {
  auto code = static_cast<CURLcode>(curlCode);
  // Read before any return, so a failed transfer also reports its status. A file transfer has no
  // HTTP status and leaves 0, which passes the check below.
  curl_easy_getinfo(transfer_->easy, CURLINFO_RESPONSE_CODE, &status_);
  if (code == CURLE_OPERATION_TIMEDOUT) return Fail(Result::ConnectionError, "Request timeout");
  if (code != CURLE_OK) {
    // curl does not fill the buffer for every error; the generic text for the code covers the
    // rest.
    std::string text = transfer_->errorBuffer[0] ? transfer_->errorBuffer : curl_easy_strerror(code);
    return Fail(Result::ConnectionError, std::move(text));
  }
  if (status_ >= 400) {
    return Fail(Result::ProtocolError, statusLine_.empty() ? "HTTP error " + std::to_string(status_) : statusLine_);
  }
  if (download_ == Download::Texture) {
    std::string problem;
    texture_ = Texture2D::Decode(body_, &problem);
    if (!texture_) return Fail(Result::DataProcessingError, "Picture could not be decoded: " + problem);
  } else if (download_ == Download::AssetBundle) {
    std::string problem;
    bundle_ = AssetBundle::LoadFromMemory(body_, &problem);
    if (!bundle_) return Fail(Result::DataProcessingError, "Bundle could not be loaded: " + problem);
  }
  // Set last, since isDone() turns true here and the texture or bundle must already be in place.
  result_ = Result::Success;
}

std::string WebRequest::text() const {
  // Skips a leading UTF-8 byte order mark; a body of just those three bytes gives an empty string.
  size_t skip = body_.size() >= 3 && body_[0] == 0xef && body_[1] == 0xbb && body_[2] == 0xbf ? 3 : 0;
  return std::string(body_.begin() + static_cast<std::ptrdiff_t>(skip), body_.end());
}

float WebRequest::downloadProgress() const {
  if (isDone()) return 1.0f;
  if (!transfer_ || !transfer_->easy) return 0.0f;
  curl_off_t length = -1;
  curl_easy_getinfo(transfer_->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  // The length is -1 when the server does not announce one, and progress then stays at 0 until the
  // request is done.
  if (length <= 0) return 0.0f;
  // With 50 of 200 bytes received this gives 0.25; the cap holds it at 1 if more arrives than was
  // announced.
  return std::min(1.0f, static_cast<float>(body_.size()) / static_cast<float>(length));
}

std::string WebRequest::GetResponseHeader(const std::string& name) const {
  // Names were lowered when stored, so lookup ignores ASCII case. A missing header and an empty
  // one both return an empty string.
  auto it = responseHeaders_.find(AsciiLower(name));
  return it == responseHeaders_.end() ? std::string() : it->second;
}

}  // namespace engine
