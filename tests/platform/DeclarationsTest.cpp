// Scripts reach these classes by name: the declared members are the contract, letter for letter.
#include <gtest/gtest.h>

#include "engine/ClassDecl.h"
#include "platform/LoginResultData.h"
#include "platform/MediaPlayerLuaInterface.h"
#include "platform/NativeExtension.h"
#include "platform/TovrimaSDK.h"

using namespace redoubt;

namespace {

// Pins the names scripts use by turning each class's declaration into a list of "kind name" texts
// and comparing it with a literal list. The comparison is between vectors, so a renamed, added,
// removed or reordered member fails, as does one whose kind changes.
std::vector<std::string> Names(const engine::ClassInfo& info) {
  std::vector<std::string> names;
  for (const auto& m : engine::ClassDescriber::Describe(info)) names.push_back(m.kind + " " + m.name);
  return names;
}

TEST(PlatformDeclarations, ScriptVisibleMembersCarryTheirExactNames) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Names(engine::ClassOf<NativeExtensionBase>()),
            (V{"method IsFunc", "method TryCallNative", "method GetValueNative", "method isFuncNative",
               "method GetMacByNetworkInterface", "method InitSDKS"}));
  // IsFunc is a static function here but a method in the base class, so the kind in front of the
  // name matters.
  EXPECT_EQ(Names(engine::ClassOf<NativeExtension>()),
            (V{"static readonly property instance", "function TryCall", "function GetValue", "function IsFunc", "method TryCallNative",
               "method isFuncNative"}));
  EXPECT_EQ(Names(engine::ClassOf<TovrimaSDK>()),
            (V{"static readonly property instance", "method FullScreenRequest", "method JumpToApp", "method CopyTextToClipboard",
               "method RestartApplication", "method CheckPermission", "method GetCachePath", "method InstallAPK",
               "method GetMetaDataValue", "method JoinQQGroup", "method GetOSVersion", "method ShareImageWithSystem"}));
  // A constructor has no name, so its text ends with the space that joins the two parts.
  EXPECT_EQ(Names(engine::ClassOf<LoginResultData>()), (V{"constructor ", "field isSuc"}));
  EXPECT_EQ(Names(engine::ClassOf<MediaPlayerLuaInterface>()), (V{"field ctrl", "method Play"}));
  // Compared by address: the base link must be the very ClassInfo that ClassOf returns, not an
  // equal copy.
  EXPECT_EQ(engine::ClassOf<NativeExtension>().base, &engine::ClassOf<NativeExtensionBase>());
}

}  // namespace
