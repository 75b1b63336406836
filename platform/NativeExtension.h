// The scripts' one door to device functions: TryCall(name, args) maps a function name to a call of
// the Android class "com.tovrima.ane.NAPI" (see the route table in NativeExtension.cpp).
//
// The component lives on the object "Receiver", made on first use and kept across scene loads; that
// object is also the named receiver of "PlayMovieFinish". Frame loop only, except EventListener.
#pragma once

#include <functional>
#include <string>

#include "engine/Weak.h"
#include "platform/AndroidSide.h"
#include "platform/NativeExtensionBase.h"
#include "platform/NativeMessages.h"

namespace redoubt {

class NativeExtension : public NativeExtensionBase, public NativeMessageReceiver {
  REDOUBT_CLASS(NativeExtension, NativeExtensionBase)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::instance, nullptr, engine::Announced>("instance");
    d.template function<&Self::TryCall>("TryCall");
    d.template function<&Self::GetValue>("GetValue");
    d.template function<&Self::StaticIsFunc>("IsFunc");
    d.template method<&Self::TryCallNative>("TryCallNative");
    d.template method<&Self::isFuncNative>("isFuncNative");
  }

  static constexpr std::string_view clz_JavaClazz = "com.tovrima.ane.NAPI";
  static constexpr std::string_view kReceiverName = "Receiver";
  // The channel code the device id is asked for.
  static constexpr std::string_view kChannelCode = "mi7";

  // The host's implementation of "com.morvanta.zelk.fun.EventListener": its callback runs on an
  // Android thread and only calls `listener`, which must do no more than queue work.
  class EventListener : public AndroidEventListener {
   public:
    explicit EventListener(std::function<void(const std::string&)> callbackListener)
        : listener(std::move(callbackListener)) {}
    std::function<void(const std::string&)> listener;
    void callback(const std::string& data) override {
      if (listener) listener(data);
    }
  };

  static NativeExtension* instance();
  static NativeValue TryCall(const std::string& method, const NativeArgs& args);
  static NativeValue GetValue(const std::string& name);
  // Scripts call this one NativeExtension.IsFunc (C++ does not let a static share the virtual's name).
  static bool StaticIsFunc(const std::string& funcName);

  // Raises std::out_of_range for missing arguments, std::invalid_argument for arguments of the wrong
  // kind and AndroidException for failures on the Android side.
  NativeValue TryCallNative(const std::string& method, const NativeArgs& args) override;

  bool ReceiveNativeMessage(std::string_view method, const std::string& data) override;
  void PlayMovieFinish(const std::string& data);

 private:
  NativeValue PlayMovie(const NativeArgs& args);
  static engine::Weak<NativeExtension>& instanceRef();
};

}  // namespace redoubt
