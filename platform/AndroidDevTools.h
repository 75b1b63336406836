// Calls of static methods on the Android side, by class and method name. Blocks until the Android
// method returns; a failure there is raised again here as AndroidException.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "engine/ClassDecl.h"
#include "platform/AndroidSide.h"

namespace redoubt {

class AndroidDevTools {
  REDOUBT_HOST_PLAIN_CLASS(AndroidDevTools)
 public:
  template <class D>
  static void Declare(D&) {}

  // A method without a result.
  static void CallJavaStatic(std::string_view className, std::string_view method, const JavaArgs& args = {});

  // A method returning T: bool, int or std::string.
  template <class T>
  static T CallJavaStatic(std::string_view className, std::string_view method, const JavaArgs& args = {}) {
    static_assert(std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, std::string>,
                  "Android methods answer bool, int or string");
    constexpr JavaResult kind = std::is_same_v<T, bool> ? JavaResult::Bool
                                : std::is_same_v<T, int> ? JavaResult::Int
                                                         : JavaResult::String;
    JavaValue value = Call(className, method, args, kind);
    if (const T* result = std::get_if<T>(&value)) return *result;
    throw AndroidException(JavaMethodName(className, method) + " answered a value of another type");
  }

 private:
  static JavaValue Call(std::string_view className, std::string_view method, const JavaArgs& args, JavaResult kind);
};

}  // namespace redoubt
