// The named-receiver route: the Android side sends one string to a method of a scene object that the
// host named for it ("InitReceiver" tells it the object and method names).
//
// Send may be called from any thread; it only posts to the dispatcher. On the frame loop the first
// active object of that name is looked up and each of its components that is a NativeMessageReceiver
// is offered the message. A message for a missing object or a method nobody answers is logged as a
// warning and dropped.
#pragma once

#include <string>
#include <string_view>

namespace redoubt {

class NativeMessageReceiver {
 public:
  virtual ~NativeMessageReceiver() = default;
  // Whether this receiver has the method; called on the frame loop.
  virtual bool ReceiveNativeMessage(std::string_view method, const std::string& data) = 0;
};

struct NativeMessages {
  static void Send(std::string objectName, std::string method, std::string data);
  // Delivers at once; frame loop only (Send's posted task ends here).
  static void Deliver(std::string_view objectName, std::string_view method, const std::string& data);
};

}  // namespace redoubt
