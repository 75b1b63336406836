// One rule per kind of value across the border.
#include <cmath>
#include <limits>

#include "tests/bind/BindTest.h"

#if defined(__SANITIZE_ADDRESS__)
// Huge allocations fail (as they do without the sanitizer) instead of ending the test binary.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

class ValueTest : public BindTest {
 protected:
  ValueTest() {
    Ok("p = GameObject('values'):AddComponent(Probe)");
    probe = engine::GameObject::Find("values")->GetComponent<probes::Probe>();
  }
  probes::Probe* probe = nullptr;
};

TEST_F(ValueTest, NumbersAndBooleans) {
  struct Case {
    const char* code;
    int count;
  } cases[] = {
      {"p.count = 3.9", 3},                 // truncated toward zero
      {"p.count = -3.9", -3},
      {"p.count = 4294967295", -1},         // wrapped to 32 bits, as the bit library does
      {"p.count = 2^31", std::numeric_limits<int>::min()},
      {"p.count = 0; p:Add(2, 3)", 5},
      {"p.count = '7'", 7},                 // a text Lua converts, as the standard library takes it
      {"p.count = 0; p:Add('0x10', 0)", 16},
  };
  for (const Case& c : cases) {
    Ok(c.code);
    EXPECT_EQ(probe->count, c.count) << c.code;
  }
  Ok("p.ratio = 0.25; assert(p.ratio == 0.25)");
  Ok("assert(p:Flag(nil) == false and p:Flag(false) == false and p:Flag(0) == true and p:Flag('') == true)");
}

TEST_F(ValueTest, SixtyFourBitIntegersStayExact) {
  Ok(R"LUA(
    assert(p:Echo64(2^53) == 2^53 and type(p:Echo64(2^53)) == "number")
    local big = p:Echo64("9007199254740993")
    assert(type(big) == "cdata" and tostring(big) == "9007199254740993LL")
    assert(p:Echo64(big) == big)
    p.bigId = 9223372036854775807LL
    assert(p.bigId == 9223372036854775807LL)
    assert(p:Echo64(-9223372036854775807LL - 1) == -9223372036854775807LL - 1)
    assert(tostring(p:EchoU64(18446744073709551615ULL)) == "18446744073709551615ULL")
    assert(p:Echo64(-42) == -42)
  )LUA");
  EXPECT_EQ(probe->bigId, std::numeric_limits<int64_t>::max());
  EXPECT_NE(Fails("p:Echo64('12x')").find("bad argument #1 to 'Probe.Echo64' (integer expected, got string)"), std::string::npos);
}

TEST_F(ValueTest, TextsAndEnums) {
  Ok("p.label = 12; assert(p.label == '12')");
  EXPECT_EQ(probe->label, "12");
  Ok("p.label = 'a\\0b'");
  EXPECT_EQ(probe->label, std::string("a\0b", 3));
  Ok("assert(Mood.Angry == 5 and Mood.Sleepy == -2); p.mood = Mood.Sleepy; assert(p.mood == -2)");
  EXPECT_EQ(probe->mood, probes::Mood::Sleepy);
}

TEST_F(ValueTest, ByteArraysChangeInPlaceAndStringsAreReadOnly) {
  Ok(R"LUA(
    local b = ByteArray("abc")
    p:Xor(b, 1)
    assert(b:ToString() == "`cb" and #b == 3 and b[1] == 96 and b[4] == nil)
    b[1] = 255
    assert(b[1] == 255)
    assert(p:Scramble("abc"):ToString() == "cba", "a string is accepted where bytes are only read")
    assert(p:Scramble(b):ToString() == "bc\255")
    local made = p:MakeBytes(3)
    assert(#made == 3 and made[3] == 7 and made == ByteArray{7, 7, 7})
    assert(made:Sub(2):ToString() == "\7\7" and made:ToString(-1) == "\7")
    local z = ByteArray(4); z:Resize(2); assert(#z == 2 and z[1] == 0)
    assert(tostring(z) == "ByteArray(2)")
  )LUA");
  EXPECT_NE(Fails("p:Xor('abc', 1)").find("bad argument #1 to 'Probe.Xor' (ByteArray expected, got string)"), std::string::npos);
  EXPECT_NE(Fails("local b = ByteArray(1); b[1] = 256").find("ByteArray values are integers 0..255"), std::string::npos);
  EXPECT_NE(Fails("local b = ByteArray(1); b[2] = 1").find("out of range"), std::string::npos);
}

// A size no allocator can give is an ordinary Lua error that names the member.
TEST_F(ValueTest, AByteArrayTooLargeForMemoryNamesTheMemberThatAskedForIt) {
  EXPECT_NE(Fails("ByteArray(1):Resize(2^52)").find("not enough memory for ByteArray.Resize"), std::string::npos);
  EXPECT_NE(Fails("local b = ByteArray(2^52)").find("not enough memory for ByteArray"), std::string::npos);
  Ok("local b = ByteArray(3); b:Resize(5); assert(#b == 5)");  // and the state goes on as before
}

TEST_F(ValueTest, ValueTypesConvertAtTheBorder) {
  Ok(R"LUA(
    p.position = Vector3(1, 2, 3)
    p.tint = Color(1, 0.5, 0)
    p.area = Rect(1, 2, 30, 40)
    p.turn = Quaternion.Euler(0, 90, 0)
    local v = p.position
    assert(getmetatable(v) == getmetatable(Vector3.zero) and v == Vector3(1, 2, 3))
    assert(p.tint == Color(1, 0.5, 0, 1) and p.area.width == 30 and p.area:Contains(Vector2(1, 2)))
    p.position = {x = 5, y = 6}   -- any table with the fields will do
  )LUA");
  EXPECT_EQ(probe->position, engine::Vector3(5, 6, 0));
  EXPECT_EQ(probe->tint, (engine::Color{1, 0.5f, 0, 1}));
  EXPECT_EQ(probe->area, (engine::Rect{1, 2, 30, 40}));
  engine::Quaternion q = engine::Quaternion::Euler(0, 90, 0);
  EXPECT_NEAR(probe->turn.y, q.y, 1e-6);
  EXPECT_NEAR(probe->turn.w, q.w, 1e-6);
  Ok(R"LUA(
    local r = Quaternion.Euler(0, 90, 0) * Vector3(1, 0, 0)
    assert(math.abs(r.x) < 1e-6 and math.abs(r.z + 1) < 1e-6, tostring(r))
    assert(tostring(Vector2(1, 2)) == "(1.0, 2.0)" and (Vector2(1, 2) * 2).y == 4)
    assert((-Vector3(1, 2, 3)).z == -3 and (Vector3(2, 4, 6) / 2) == Vector3(1, 2, 3) and 2 * Vector3.one == Vector3(2, 2, 2))
    assert(Vector3.Dot(Vector3(1, 2, 3), Vector3(4, 5, 6)) == 32 and Vector3(3, 4, 0).magnitude == 5)
  )LUA");
}

TEST_F(ValueTest, VectorArithmeticMakesNoHostCall) {
  Ok(R"LUA(
    local builtins = {[setmetatable] = true, [getmetatable] = true, [type] = true, [math.sqrt] = true,
                      [math.min] = true, [math.max] = true}
    local others = {}
    local a, b = Vector3(1, 2, 3), Vector3(4, 5, 6)
    debug.sethook(function()
      local info = debug.getinfo(2, "Sf")
      if info.what == "C" and not builtins[info.func] then others[#others + 1] = tostring(info.func) end
    end, "c")
    local c = (a + b) * 2 - a / 2
    local m, n = c.magnitude, (a + b).normalized
    local l = Vector3.Lerp(a, b, 0.5) + Vector3.Cross(a, b)
    debug.sethook()
    assert(#others == 1, "C functions called: " .. table.concat(others, ", "))  -- debug.sethook itself
  )LUA");
}

TEST_F(ValueTest, ListsAndMapsAreCopies) {
  probe->names = {"a", "b"};
  probe->scores = {{"x", 1}};
  Ok(R"LUA(
    local names = p.names
    assert(#names == 2 and names[2] == "b")
    names[1] = "z"
    assert(p.names[1] == "a", "reading gives a copy")
    p.names = {"q", "r", "s"}
    assert(p.scores.x == 1)
    p.scores = {y = 2, z = 3}
    assert(p:Sum({1, 2, 3}) == 6 and p:Sum({}) == 0)
    assert(p.maybe == nil); p.maybe = 4; assert(p.maybe == 4)
  )LUA");
  EXPECT_EQ(probe->names, (std::vector<std::string>{"q", "r", "s"}));
  EXPECT_EQ(probe->scores, (std::map<std::string, int>{{"y", 2}, {"z", 3}}));
  EXPECT_EQ(probe->maybe, 4);
  EXPECT_NE(Fails("p:Sum({1, 'x'})").find("bad argument #1 to 'Probe.Sum' (table (list) expected, got table)"), std::string::npos);
}

TEST_F(ValueTest, OverloadsByArgumentType) {
  Ok(R"LUA(
    assert(p:Kind("x") == "text:x")
    assert(p:Kind(ByteArray(3)) == "bytes:3")
    assert(p:Kind(1, 2) == "pair:3")
    assert(Probe.Plus(2, 3) == 5)
    assert(Probe.shared == 11); Probe.shared = 12
  )LUA");
  EXPECT_EQ(probes::Probe::shared, 12);
  probes::Probe::shared = 11;
  EXPECT_NE(Fails("p:Kind(true)").find("test:1: no overload of 'Probe.Kind' takes (boolean)"), std::string::npos);
}
