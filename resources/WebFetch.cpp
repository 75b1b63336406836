/*
 * Wraps one engine GET request, started and waited out within the same call, and maps every result
 * other than Success to nullopt.
 */
#include "resources/WebFetch.h"

#include "engine/WebRequest.h"

namespace redoubt {

std::optional<engine::Bytes> WebFetch::Blocking(const std::string& url, std::string* error) {
  auto request = engine::WebRequest::Get(url);
  request->SendWebRequest()->WaitForCompletion();
  if (request->result() != engine::WebRequest::Result::Success) {
    if (error) *error = request->error();
    return std::nullopt;
  }
  return request->data();
}

}  // namespace redoubt
