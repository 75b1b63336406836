/*
 * Pins the results of the two GUtility functions to fixed values and checks that exactly these two
 * are declared to scripts.
 */
#include <gtest/gtest.h>

#include "engine/ClassDecl.h"
#include "resources/CryptographHelper.h"
#include "resources/GUtility.h"

namespace redoubt {
namespace {

// Empty text leaves the FNV start value 2166136261; clearing the top bit gives 18652613, the first
// case. Hashing UTF-8 bytes instead of UTF-16 units would change the last three.
TEST(GUtility, HashStringIsFnv1aOverUtf16UnitsIn31Bits) {
  struct Case {
    const char* text;
    int32_t hash;
  } cases[] = {
      {"", 18652613},
      {"a", 1678518572},
      {"ab", 1294271946},
      {"launcher", 1665565585},
      {"\xC3\xA9", 1812687940},                // é: one unit
      {"\xE4\xB8\xAD\xE6\x96\x87", 1362277805},  // 中文: two units
      {"\xF0\x9F\x98\x80", 1261552824},        // U+1F600: a surrogate pair
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GUtility::HashString(c.text), c.hash) << c.text;
    EXPECT_GE(GUtility::HashString(c.text), 0);
  }
}

// A character outside the basic plane also becomes a single question mark, although HashString
// takes it as two units.
TEST(GUtility, Md5SumReadsTextAsAscii) {
  EXPECT_EQ(GUtility::Md5Sum(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(GUtility::Md5Sum("abc"), CryptographHelper::Md5String("abc"));
  // Each character outside ASCII, whatever its UTF-8 length, is one question mark.
  EXPECT_EQ(GUtility::Md5Sum("a\xC3\xA9z\xE4\xB8\xAD\xF0\x9F\x98\x80"), CryptographHelper::Md5String("a?z??"));
}

TEST(ScriptView, UtilityDeclaresItsFunctions) {
  std::vector<std::string> names;
  // The comparison includes order, so adding, renaming or reordering a declared function needs a
  // change here.
  for (const auto& m : engine::ClassDescriber::Describe(GUtility::StaticClass())) names.push_back(m.name);
  EXPECT_EQ(names, (std::vector<std::string>{"HashString", "Md5Sum"}));
}

}  // namespace
}  // namespace redoubt
