// Unit positions over UTF-8 text never cut a sequence or a surrogate pair.
#include <gtest/gtest.h>

#include "engine/text/Utf16Index.h"

namespace {

using namespace engine;

TEST(Utf16IndexTest, PositionsConvertWithoutCuttingCharacters) {
  const std::string text = "a中\xF0\x9F\x98\x80" "b";  // units: a, 中, high, low, b; bytes 1 + 3 + 4 + 1
  struct Case {
    size_t unit, offset;
  } cases[] = {{0, 0}, {1, 1}, {2, 4}, {3, 4}, {4, 8}, {5, 9}, {9, 9}};
  for (auto c : cases) EXPECT_EQ(Utf8OffsetOfUnit(text, c.unit), c.offset) << c.unit;
  struct Back {
    size_t offset, unit;
  } backs[] = {{0, 0}, {1, 1}, {2, 1}, {4, 2}, {7, 2}, {8, 4}, {9, 5}};
  for (auto b : backs) EXPECT_EQ(UnitOfUtf8Offset(text, b.offset), b.unit) << b.offset;
  struct Sub {
    size_t start, count;
    std::string expect;
  } subs[] = {{0, 2, "a中"}, {0, 3, "a中"}, {0, 4, "a中\xF0\x9F\x98\x80"}, {3, 2, "\xF0\x9F\x98\x80" "b"}, {4, 10, "b"}, {7, 1, ""}};
  for (auto& s : subs) EXPECT_EQ(Utf16Substring(text, s.start, s.count), s.expect) << s.start << "+" << s.count;
}

}  // namespace
