// One rule per kind of value across the border.
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "bind/Value.h"
#include "engine/AuthoredValues.h"
#include "engine/ValueTypes.h"
#include "tests/bind/BindTest.h"

#if defined(__SANITIZE_ADDRESS__)
// Huge allocations fail (as they do without the sanitizer) instead of ending the test binary.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

// The script's p and the C++ probe are the same component, so a test can write on one side and
// check on the other. The game object owns it; the pointer here does not.
class ValueTest : public BindTest {
 protected:
  ValueTest() {
    // The script has to create the object first, or the search by name below would find nothing.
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
  // The cases share one probe and run in order, so those that call Add set count to 0 first.
  // 4294967295 has its low 32 bits set, which reads as -1, and '0x10' is taken as 16.
  for (const Case& c : cases) {
    Ok(c.code);
    EXPECT_EQ(probe->count, c.count) << c.code;
  }
  Ok("p.ratio = 0.25; assert(p.ratio == 0.25)");
  // Follows Lua's idea of truth: nil and false are false, while 0 and the empty text are true.
  Ok("assert(p:Flag(nil) == false and p:Flag(false) == false and p:Flag(0) == true and p:Flag('') == true)");
}

TEST_F(ValueTest, SixtyFourBitIntegersStayExact) {
  // A Lua number is a double, exact for whole numbers up to 2^53. 9007199254740993 is 2^53 + 1,
  // which a double cannot hold, so it goes in as text and comes back as a 64-bit cdata value. The
  // smallest integer is written as a subtraction because its positive counterpart does not fit the
  // signed type.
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
  // Checked on the C++ side too, because two opposite errors in writing and reading would cancel
  // out inside the script.
  EXPECT_EQ(probe->bigId, std::numeric_limits<int64_t>::max());
  // The position counts from the first argument after the object, so self is not number 1.
  EXPECT_NE(Fails("p:Echo64('12x')").find("bad argument #1 to 'Probe.Echo64' (integer expected, got string)"), std::string::npos);
}

TEST_F(ValueTest, TextsAndEnums) {
  Ok("p.label = 12; assert(p.label == '12')");
  EXPECT_EQ(probe->label, "12");
  // The doubled backslash leaves the escape to Lua, which puts a zero byte in the middle of the
  // text.
  Ok("p.label = 'a\\0b'");
  // The length is given because a plain C string would end at the zero byte and compare just the
  // a.
  EXPECT_EQ(probe->label, std::string("a\0b", 3));
  // Enum members are plain numbers in Lua, so the field reads back as -2 and not as a name.
  Ok("assert(Mood.Angry == 5 and Mood.Sleepy == -2); p.mood = Mood.Sleepy; assert(p.mood == -2)");
  EXPECT_EQ(probe->mood, probes::Mood::Sleepy);
}

TEST_F(ValueTest, ByteArraysChangeInPlaceAndStringsAreReadOnly) {
  // Xor with 1 turns 97, 98, 99 into 96, 99, 98, which spells `cb. After b[1] becomes 255 the
  // bytes are 255, 99, 98, and reversed they give bc and 255. Indexes start at 1, and reading past
  // the end gives nil.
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
  // Xor writes into its argument and Lua strings cannot change, so a string is refused here
  // although Scramble takes one.
  EXPECT_NE(Fails("p:Xor('abc', 1)").find("bad argument #1 to 'Probe.Xor' (ByteArray expected, got string)"), std::string::npos);
  EXPECT_NE(Fails("local b = ByteArray(1); b[1] = 256").find("ByteArray values are integers 0..255"), std::string::npos);
  // Writing past the end is an error, while reading there gives nil; growth goes through Resize.
  EXPECT_NE(Fails("local b = ByteArray(1); b[2] = 1").find("out of range"), std::string::npos);
}

// A size no allocator can give is an ordinary Lua error that names the member.
TEST_F(ValueTest, AByteArrayTooLargeForMemoryNamesTheMemberThatAskedForIt) {
  // 2^52 bytes are four pebibytes, far more than the allocator can give.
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
  // The table had no z, and the assignment replaces the whole vector, so z is 0 and not the 3 set
  // earlier.
  EXPECT_EQ(probe->position, engine::Vector3(5, 6, 0));
  // The script left alpha out; the constructor filled in 1.
  EXPECT_EQ(probe->tint, (engine::Color{1, 0.5f, 0, 1}));
  EXPECT_EQ(probe->area, (engine::Rect{1, 2, 30, 40}));
  engine::Quaternion q = engine::Quaternion::Euler(0, 90, 0);
  // Compared with a tolerance, since sine and cosine are rounded.
  EXPECT_NEAR(probe->turn.y, q.y, 1e-6);
  EXPECT_NEAR(probe->turn.w, q.w, 1e-6);
  // A quarter turn about y takes the x axis to minus z, hence the check that r.z + 1 is close to
  // 0. The rest covers operators with the number on either side, and lengths: 3, 4, 0 has
  // magnitude 5.
  Ok(R"LUA(
    local r = Quaternion.Euler(0, 90, 0) * Vector3(1, 0, 0)
    assert(math.abs(r.x) < 1e-6 and math.abs(r.z + 1) < 1e-6, tostring(r))
    assert(tostring(Vector2(1, 2)) == "(1.0, 2.0)" and (Vector2(1, 2) * 2).y == 4)
    assert((-Vector3(1, 2, 3)).z == -3 and (Vector3(2, 4, 6) / 2) == Vector3(1, 2, 3) and 2 * Vector3.one == Vector3(2, 2, 2))
    assert(Vector3.Dot(Vector3(1, 2, 3), Vector3(4, 5, 6)) == 32 and Vector3(3, 4, 0).magnitude == 5)
  )LUA");
}

TEST_F(ValueTest, VectorArithmeticMakesNoHostCall) {
  // The hook fires at each function call, and level 2 is the function being called. Calls to C
  // functions outside the listed builtins are collected, so arithmetic that crossed into the host
  // would add an entry. The one expected entry is the call that removes the hook.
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
  // Changing names[1] touches the script's copy alone; a change reaches the probe when a whole
  // list is assigned to the field.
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
  // Assigning a map replaces it and does not merge, so the old key x is gone.
  EXPECT_EQ(probe->scores, (std::map<std::string, int>{{"y", 2}, {"z", 3}}));
  EXPECT_EQ(probe->maybe, 4);
  // One unfit element refuses the whole list. The message speaks of the argument, not of the
  // element at position 2.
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
  // The static field outlives this test, so the value is put back for code that expects 11, such
  // as this same test when repeated.
  probes::Probe::shared = 11;
  // None of the three overloads takes a single boolean, and the message lists the types that were
  // given.
  EXPECT_NE(Fails("p:Kind(true)").find("test:1: no overload of 'Probe.Kind' takes (boolean)"), std::string::npos);
}

// A value type of this test only: its declaration is all that scripts and templates need.
struct TestSpan {
  // These defaults fill in what a script or template leaves out: TestSpan(5) has to at 1.
  float from = 0, to = 1;
};
// The order of kFields is part of the contract: constructor arguments, the printed text and
// template lists follow it, so swapping two entries changes what existing data means.
template <>
struct engine::ValueType<TestSpan> {
  static constexpr std::string_view kName = "TestSpan";
  // One number is enough, which makes the second field optional; the upper limit of 2 is the
  // length of kFields.
  static constexpr size_t kAuthoredMin = 1;
  static constexpr ValueField<TestSpan> kFields[] = {{"from", &TestSpan::from}, {"to", &TestSpan::to}};
};

namespace {
// Writes a value as a template would and reads it back.
template <class V>
V AuthoredRoundTrip(const V& value, std::string* text = nullptr) {
  engine::AuthoredWriter w;
  engine::authored::Write(w, value);
  // Goes through real text, so digits lost in writing would show. The parsed document has to stay
  // alive while AuthoredValue points to it.
  const auto json = nlohmann::json::parse(w.Dump());
  if (text) *text = json.dump();
  V back{};
  engine::authored::Read(engine::AuthoredValue(&json, nullptr, "value"), back);
  return back;
}

// Compares through the declared member pointers, so a type such as TestSpan needs no equality
// operator. The comparison is exact, which suits the test values here because floats hold them
// without rounding.
template <class V>
bool SameFields(const V& a, const V& b) {
  for (const auto& f : engine::ValueType<V>::kFields)
    if (a.*(f.member) != b.*(f.member)) return false;
  return true;
}
}  // namespace

TEST_F(ValueTest, EveryDeclaredValueTypeCrossesToLuaAndTemplatesByItsFields) {
  lua_State* L = lua->state();
  // The lambda is instantiated for each type in the list, so a type added there is tested without
  // a new line here.
  engine::AllValueTypes::ForEach([&]<class V>() {
    using Decl = engine::ValueType<V>;
    const std::string name(Decl::kName);
    SCOPED_TRACE(name);
    V value{};
    // Fields get 1.5, 2.5, 3.5 and so on. They all differ, so two swapped fields are noticed, and
    // floats hold them exactly.
    float next = 1.5f;
    for (const auto& f : Decl::kFields) value.*(f.member) = next++;
    bind::Value<V>::Push(L, value);
    lua_setglobal(L, "v");
    // The fields by name, the type's own metatable, and the constructor's defaults are the C++ ones.
    std::string fields = "{";
    // Copies the fields by name into a plain table without a metatable, so the read below has to
    // go by field names. The comma left at the end is valid in a Lua table.
    for (const auto& f : Decl::kFields) fields += std::string(f.name) + " = v." + std::string(f.name) + ", ";
    Ok("t = " + fields + "}; assert(getmetatable(v) == getmetatable(" + name + "()))");
    lua_getglobal(L, "t");
    EXPECT_TRUE(SameFields(bind::Value<V>::Get(L, -1), value));
    lua_pop(L, 1);
    Ok("d = " + name + "()");
    lua_getglobal(L, "d");
    EXPECT_TRUE(SameFields(bind::Value<V>::Get(L, -1), V{}));
    lua_pop(L, 1);
    // Templates: a list of the fields in declared order.
    std::string text;
    EXPECT_TRUE(SameFields(AuthoredRoundTrip(value, &text), value)) << text;
    // One list entry per declared field, so a field dropped in writing is noticed even if its
    // default hides the loss.
    EXPECT_EQ(nlohmann::json::parse(text).size(), std::size(Decl::kFields));
  });
}

TEST_F(ValueTest, AValueTypeNeedsOnlyItsDeclaration) {
  lua_State* L = lua->state();
  // Puts the type into this Lua state with nothing more than its ValueType declaration.
  bind::ExportValueType<TestSpan>(L);
  bind::Value<TestSpan>::Push(L, TestSpan{2, 3});
  lua_setglobal(L, "span");
  // TestSpan(2) has to at 1, which is why it differs from the pushed value with 3.
  Ok(R"lua(
    assert(span.from == 2 and span.to == 3 and tostring(span) == "(2.0, 3.0)")
    assert(span == TestSpan(2, 3) and span ~= TestSpan(2) and TestSpan(2).to == 1 and TestSpan().from == 0)
    copy = TestSpan(5)
  )lua");
  lua_getglobal(L, "copy");
  TestSpan copy = bind::Value<TestSpan>::Get(L, -1);
  lua_pop(L, 1);
  EXPECT_EQ(copy.from, 5);
  EXPECT_EQ(copy.to, 1);

  // Authored: the optional last field takes its default; a wrong count names what is expected.
  const auto shortList = nlohmann::json::parse("[4]");
  TestSpan read{};
  engine::authored::Read(engine::AuthoredValue(&shortList, nullptr, "span"), read);
  EXPECT_EQ(read.from, 4);
  EXPECT_EQ(read.to, 1);
  EXPECT_TRUE(SameFields(AuthoredRoundTrip(TestSpan{7, 8}), TestSpan{7, 8}));
  const auto tooLong = nlohmann::json::parse("[1, 2, 3]");
  // The exception is caught by hand so its text can be checked; a read that succeeds is reported
  // as a failure.
  try {
    engine::authored::Read(engine::AuthoredValue(&tooLong, nullptr, "span"), read);
    ADD_FAILURE() << "a list of three numbers was read";
  } catch (const engine::AuthoredError& e) {
    EXPECT_NE(std::string(e.what()).find("expects a list of 1 to 2 numbers"), std::string::npos) << e.what();
  }
}

TEST_F(ValueTest, ShortAuthoredFormsOfQuaternionsAndColours) {
  // Three numbers are angles in degrees, not a cut-off quaternion. A turn of 90 degrees about y
  // gives the sine and cosine of 45, both the root of one half.
  const auto euler = nlohmann::json::parse("[0, 90, 0]");
  engine::Quaternion q;
  engine::authored::Read(engine::AuthoredValue(&euler, nullptr, "rotation"), q);
  EXPECT_NEAR(q.y, std::sqrt(0.5f), 1e-6);
  EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-6);
  // Two spellings of one colour: hexadecimal 80 is 128, and 128 / 255 is about 0.5019608.
  for (const char* form : {R"("#ff000080")", "[1, 0, 0, 0.5019608]"}) {
    const auto json = nlohmann::json::parse(form);
    engine::Color c;
    engine::authored::Read(engine::AuthoredValue(&json, nullptr, "color"), c);
    EXPECT_FLOAT_EQ(c.r, 1) << form;
    EXPECT_NEAR(c.a, 128 / 255.0, 1e-6) << form;
  }
  // Without a fourth number the colour is opaque.
  const auto rgb = nlohmann::json::parse("[0, 1, 0]");
  engine::Color c;
  engine::authored::Read(engine::AuthoredValue(&rgb, nullptr, "color"), c);
  EXPECT_EQ(c.a, 1);
}
