#include <gtest/gtest.h>

#include "engine/Utf.h"

namespace engine {
namespace {

TEST(Utf, Utf8ToUtf16AndBack) {
  const std::pair<const char*, std::u16string> cases[] = {
      {"", u""},
      {"abc", u"abc"},
      {"\xC3\xA9", u"\u00E9"},
      {"\xE4\xB8\xAD", u"\u4E2D"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
  };
  for (const auto& [utf8, utf16] : cases) {
    EXPECT_EQ(Utf8ToUtf16(utf8), utf16) << utf8;
    EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
    EXPECT_EQ(Utf16Length(utf8), utf16.size());
    EXPECT_TRUE(IsValidUtf8(utf8));
  }
}

TEST(Utf, InvalidSequencesBecomeOneReplacementPerMaximalSubpart) {
  const std::pair<std::string, std::string> cases[] = {
      {"\xFF", "\xEF\xBF\xBD"},
      {"a\x80z", "a\xEF\xBF\xBDz"},                          // stray trail byte
      {"\xC3", "\xEF\xBF\xBD"},                              // truncated at the end
      {"\xE4\xB8", "\xEF\xBF\xBD"},                          // truncated three-byte form: one replacement
      {"\xE4\xB8z", "\xEF\xBF\xBDz"},                        // the byte that breaks it is kept
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},              // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},                      // a real U+FFFD stays as it is
  };
  for (const auto& [bad, fixed] : cases) {
    EXPECT_EQ(ValidUtf8(bad), fixed) << testing::PrintToString(bad);
    EXPECT_EQ(IsValidUtf8(bad), bad == fixed);
  }
}

TEST(Utf, LoneSurrogatesEncodeAsReplacement) {
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t{0xD800})), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t{0xDC00}, u'a'}), "\xEF\xBF\xBD" "a");
}

}  // namespace
}  // namespace engine
