/*
 * Passes static Java calls to the Android side installed at that moment, so replacing the side
 * changes where the next call goes.
 */
#include "platform/AndroidDevTools.h"

namespace redoubt {

void AndroidDevTools::CallJavaStatic(std::string_view className, std::string_view method, const JavaArgs& args) {
  Call(className, method, args, JavaResult::Void);
}

JavaValue AndroidDevTools::Call(std::string_view className, std::string_view method, const JavaArgs& args,
                                JavaResult kind) {
  return AndroidSide::Current().CallStatic(className, method, args, kind);
}

}  // namespace redoubt
