/*
 * Runs one HTTP request with libcurl on the calling thread and hands the response to the caller's
 * handlers as it arrives. Perform sets up a Transfer record that the libcurl callbacks share:
 * OnHeader collects the head and passes the final one to the head handler, OnBody passes on the
 * data, and OnProgress watches the time limits and the stop flag. A callback ends the transfer
 * through its return value and notes the reason in the record, from which Perform chooses the
 * outcome. HTTP error statuses are not failures here; the head handler sees the status and
 * decides.
 */
#include "resources/BlockingHttpRequest.h"

#include <curl/curl.h>

#include <chrono>
#include <charconv>
#include <memory>
#include <mutex>
#include <string_view>

namespace redoubt {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Line ends are cut from the back as well, so the blank line that closes a head becomes empty.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// Header names compare without regard to ASCII case, independent of the locale.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The whole trimmed text has to be one non-negative number: "120" gives 120, while "12x", "*",
// "-5", an empty text and a value too large for 64 bits all give -1.
int64_t ParseInt64(std::string_view s) {
  int64_t v = -1;
  s = Trim(s);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size() && v >= 0 ? v : -1;
}

long ElapsedMs(SteadyClock::time_point since) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - since).count());
}

// call_once makes the global set-up run a single time even when several threads start their first
// requests together.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Perform fills the leading members by position, so their order has to match its initialiser. The
// handlers and the flag are borrowed and must outlive the transfer.
struct Transfer {
  const BlockingHttpRequest::HeadHandler* onHead;
  const BlockingHttpRequest::BodyHandler* onBody;
  const std::atomic<bool>* keepGoing;
  int timeoutMs;
  int readWriteTimeoutMs;
  HttpResponseHead head;
  std::string location;
  bool headDone = false;
  bool stopped = false;
  std::string timeoutError;
  SteadyClock::time_point start = SteadyClock::now();
  // Copies `start`, so it has to be declared after it.
  SteadyClock::time_point lastData = start;

  // The flag holds true while the transfer may go on; a null pointer means it cannot be stopped
  // this way.
  bool StopRequested() const { return keepGoing && !keepGoing->load(std::memory_order_relaxed); }
};

// libcurl calls this once per header line, with text that is not null-terminated. Returning
// anything but the full byte count aborts the transfer.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {  // a new response (after a redirect or an interim answer)
    t.head = {};
    t.location.clear();
    const size_t space = line.find(' ');
    // In "HTTP/1.1 206 Partial Content" the first space is at 8, so the three characters from 9
    // give 206.
    if (space != std::string_view::npos) t.head.status = static_cast<long>(ParseInt64(line.substr(space + 1, 3)));
    return n;
  }
  if (Trim(line).empty()) {
    // Heads of 1xx answers and of redirects about to be followed are not shown to the handler. A
    // 3xx without a Location, such as 304, is final and does reach it.
    const bool interim = t.head.status / 100 == 1 || (t.head.status / 100 == 3 && !t.location.empty());
    if (interim || t.headDone) return n;
    t.headDone = true;
    // The read time-out counts from the end of the head until the first data arrives.
    t.lastData = SteadyClock::now();
    if (!(*t.onHead)(t.head)) {
      t.stopped = true;
      return 0;  // aborts the transfer
    }
    return n;
  }
  // Splitting at the first colon keeps later ones in the value, as in a time like 07:28:00.
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return n;
  const std::string_view name = Trim(line.substr(0, colon));
  const std::string_view value = Trim(line.substr(colon + 1));
  if (SameName(name, "content-length")) t.head.contentLength = ParseInt64(value);
  else if (SameName(name, "content-range")) t.head.contentRange = value;
  else if (SameName(name, "etag")) t.head.etag = value;
  else if (SameName(name, "last-modified")) t.head.lastModified = value;
  else if (SameName(name, "location")) t.location = value;
  return n;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  // Checked before the data is handed over, so the body handler gets nothing more once a stop is
  // seen.
  if (t.StopRequested()) {
    t.stopped = true;
    return 0;
  }
  t.lastData = SteadyClock::now();
  if (!(*t.onBody)(engine::ByteView(reinterpret_cast<const uint8_t*>(data), n))) {
    t.stopped = true;
    return 0;
  }
  return n;
}

// Called often while data flows and about once a second while it does not: the time-outs and stops.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  if (t.StopRequested()) {
    t.stopped = true;
    return 1;
  }
  // One limit covers everything up to the final head, redirects included. A negative limit turns
  // the check off.
  if (!t.headDone && t.timeoutMs >= 0 && ElapsedMs(t.start) > t.timeoutMs) {
    t.timeoutError = "no response within " + std::to_string(t.timeoutMs) + " ms";
    return 1;
  }
  // The limit is on silence, not on total time: with 5000 ms and the last data at 2000 ms, the
  // first check after 7000 ms ends the transfer.
  if (t.headDone && t.readWriteTimeoutMs >= 0 && ElapsedMs(t.lastData) > t.readWriteTimeoutMs) {
    t.timeoutError = "no data for " + std::to_string(t.readWriteTimeoutMs) + " ms (read time-out)";
    return 1;
  }
  return 0;
}

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

// May return an empty text when the server sent neither a usable tag nor a modification time.
std::string HttpResponseHead::Validator() const {
  if (!etag.empty() && !etag.starts_with("W/")) return etag;  // weak tags are not allowed in If-Range
  return lastModified;
}

int64_t HttpResponseHead::RangeStart() const {
  std::string_view r = Trim(contentRange);
  if (!r.starts_with("bytes ")) return -1;
  r.remove_prefix(6);
  const size_t dash = r.find('-');
  return dash == std::string_view::npos ? -1 : ParseInt64(r.substr(0, dash));
}

int64_t HttpResponseHead::RangeTotal() const {
  std::string_view r = Trim(contentRange);
  const size_t slash = r.rfind('/');
  return slash == std::string_view::npos ? -1 : ParseInt64(r.substr(slash + 1));
}

BlockingHttpRequest::BlockingHttpRequest(std::string url, int timeoutMs, int readWriteTimeoutMs)
    : url_(std::move(url)), timeoutMs_(timeoutMs), readWriteTimeoutMs_(readWriteTimeoutMs) {}

BlockingHttpRequest::Result BlockingHttpRequest::Perform(const HeadHandler& onHead, const BodyHandler& onBody,
                                                         const std::atomic<bool>* keepGoing) {
  InitCurlOnce();
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return {Outcome::Failed, "cannot create an HTTP request"};
  CURL* c = easy.get();

  Transfer t{&onHead, &onBody, keepGoing, timeoutMs_, readWriteTimeoutMs_, {}, {}, false, false, {}};
  // libcurl keeps pointers to this buffer and to the header list instead of copying them, so both
  // have to live until the transfer has returned.
  char errorText[CURL_ERROR_SIZE] = {};
  std::unique_ptr<curl_slist, ListDeleter> headers;
  // If-Range asks the server for the rest only if the file is unchanged, and for the whole file
  // otherwise. The head handler therefore has to check which of the two came.
  if (rangeFrom_ > 0 && !ifRange_.empty())
    headers.reset(curl_slist_append(nullptr, ("If-Range: " + ifRange_).c_str()));
  // An open-ended range: 1000 becomes "1000-", everything from byte 1000 on. It is sent only for a
  // start above 0.
  const std::string range = std::to_string(rangeFrom_) + "-";

  curl_easy_setopt(c, CURLOPT_URL, url_.c_str());
  // Redirects are held to the same two protocols as the first address.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  // Keeps libcurl from using signals for its time-outs, which would not suit a program with
  // several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, static_cast<long>(kChunkSize));
  if (timeoutMs_ > 0) curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs_));
  // Limits the whole transfer, unlike the time-outs in OnProgress, which restart or end as data
  // arrives.
  if (deadlineMs_ > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(deadlineMs_));
  if (minRate_ > 0 && rateSeconds_ > 0) {
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(minRate_));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(rateSeconds_));
  }
  if (rangeFrom_ > 0) curl_easy_setopt(c, CURLOPT_RANGE, range.c_str());
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  // libcurl leaves progress calls off by default; without this line OnProgress would not run and
  // its time-outs and stop checks would be lost.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

  const CURLcode code = curl_easy_perform(c);
  // Tested before the result code, because a callback that aborts makes libcurl report an error
  // although the stop was asked for.
  if (t.stopped) return {Outcome::Stopped, {}};
  if (code == CURLE_OK) {
    if (!t.headDone) return {Outcome::Failed, "the server sent no response"};
    return {Outcome::Complete, {}};
  }
  // The recorded time-out text comes first, since libcurl itself would only say that a callback
  // aborted.
  if (!t.timeoutError.empty()) return {Outcome::Failed, t.timeoutError + " from " + url_};
  const std::string detail = errorText[0] ? std::string(errorText) : curl_easy_strerror(code);
  return {Outcome::Failed, detail + " (" + url_ + ")"};
}

}  // namespace redoubt
