// Classes that exercise every kind of member the binding layer supports.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Bytes.h"
#include "engine/Component.h"
#include "engine/FrameTask.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Weak.h"

struct lua_State;

namespace probes {

// The numbers are neither consecutive nor all positive, so a position passed in place of the value
// would show: Sleepy has to arrive as -2, not 2.
enum class Mood { Calm = 0, Angry = 5, Sleepy = -2 };

// An asset-like object owned by shared pointers.
class Sample : public engine::Object {
  REDOUBT_CLASS(Sample, Object)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::size>("size");
  }
  int size = 0;
  // Holds a weak reference to the sample that MakeSample made last. It keeps nothing alive, so an
  // expired pointer here means that the other holders have let go.
  static std::weak_ptr<Sample>& Last() {
    static std::weak_ptr<Sample> last;
    return last;
  }
};

// Three bases deep: the inherited method must reach the leaf unchanged.
class ProbeRoot : public engine::Component {
  REDOUBT_CLASS(ProbeRoot, Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template method<&Self::RootName>("RootName");
    d.template field<&Self::rootValue>("rootValue");
  }
  // The owner's name is part of the answer, so a call that reached the wrong object would show in
  // the text.
  std::string RootName() const { return "root of " + gameObject()->name(); }
  int rootValue = 1;
};
class ProbeMiddle : public ProbeRoot {
  REDOUBT_CLASS(ProbeMiddle, ProbeRoot)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template method<&Self::Twice>("Twice");
  }
  // Doubles here while Probe triples, so the result tells which body ran: Twice(4) is 8 from this
  // one and 12 from Probe's.
  virtual int Twice(int v) const { return 2 * v; }
};

class Probe : public ProbeMiddle {
  REDOUBT_CLASS(Probe, ProbeMiddle)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template method<&Self::Add>("Add");
    d.template method<&Self::Twice>("Twice");
    d.template field<&Self::count>("count");
    d.template field<&Self::ratio>("ratio");
    d.template field<&Self::label>("label");
    d.template field<&Self::bigId>("bigId");
    d.template field<&Self::mood>("mood");
    d.template field<&Self::position>("position");
    d.template field<&Self::tint>("tint");
    d.template field<&Self::area>("area");
    d.template field<&Self::turn>("turn");
    d.template field<&Self::names>("names");
    d.template field<&Self::scores>("scores");
    d.template field<&Self::maybe>("maybe");
    d.template field<&Self::onEvent>("onEvent");
    d.template field<&Self::transformer>("transformer");
    d.template field<&Self::friendObject>("friendObject");
    // With nullptr in the setter's place the property has a getter alone; level below gives both.
    d.template property<&Self::doubled, nullptr>("doubled");
    d.template property<&Self::level, &Self::SetLevel>("level");
    d.template method<&Self::Fail>("Fail");
    d.template method<&Self::Echo64>("Echo64");
    d.template method<&Self::EchoU64>("EchoU64");
    d.template method<&Self::Xor>("Xor");
    d.template method<&Self::Scramble>("Scramble");
    d.template method<&Self::Sum>("Sum");
    d.template method<&Self::MakeBytes>("MakeBytes");
    d.template method<&Self::Me>("Me");
    d.template method<&Self::Touch>("Touch");
    d.template method<&Self::Fire>("Fire");
    d.template method<&Self::FireCount>("FireCount");
    d.template method<&Self::Apply>("Apply");
    d.template method<&Self::YieldFrames>("YieldFrames");
    d.template method<&Self::Flag>("Flag");
    d.template method<&Self::Describe>("Describe");
    // The name Kind stands for three members, so each cast picks one by its exact signature;
    // without the casts the template argument would be ambiguous.
    d.template overloads<static_cast<std::string (Probe::*)(const std::string&) const>(&Self::Kind),
                         static_cast<std::string (Probe::*)(engine::Bytes&) const>(&Self::Kind),
                         static_cast<std::string (Probe::*)(int, int) const>(&Self::Kind)>("Kind");
    d.template function<&Self::Plus>("Plus");
    d.template staticField<&Self::shared>("shared");
    d.template method<&Self::Nothing>("Nothing");
    d.template method<&Self::MakeSample>("MakeSample");
    d.template method<&Self::Later>("Later");
    d.template method<&Self::SizeOf>("SizeOf");
  }

  // Returns the running total, not the sum of this call: with count at 3, Add(1, 2) returns 6 and
  // leaves count at 6.
  int Add(int a, int b) { return count += a + b; }
  int Twice(int v) const override { return 3 * v; }  // overridden on purpose: the leaf's own wins
  // Worked out from count at each read, so it needs no update when count changes.
  int doubled() const { return 2 * count; }
  int level() const { return level_; }
  void SetLevel(int v) { level_ = v; }
  void Fail(const std::string& why) { throw std::runtime_error(why); }
  int64_t Echo64(int64_t v) { return v; }
  uint64_t EchoU64(uint64_t v) { return v; }
  // Changes the array in place.
  void Xor(engine::Bytes& data, int key) {
    // The cast keeps the low eight bits, so a key of 257 acts like 1. A second pass with the same
    // key restores the bytes.
    for (auto& b : data) b = static_cast<uint8_t>(b ^ key);
  }
  // Takes a read-only view and returns a new array in reverse order, which leaves the caller's
  // bytes as they were and lets a Lua string serve as input.
  engine::Bytes Scramble(engine::ByteView data) {
    engine::Bytes out(data.rbegin(), data.rend());
    return out;
  }
  int Sum(const std::vector<int>& values) {
    int s = 0;
    for (int v : values) s += v;
    return s;
  }
  // Gives n bytes of value 7. n must not be negative, because the cast to size_t would turn it
  // into a huge length.
  engine::Bytes MakeBytes(int n) { return engine::Bytes(static_cast<size_t>(n), 7); }
  // A raw pointer to the component itself; no ownership goes with it.
  Probe* Me() { return this; }
  // Packs what arrived into one number: 1 for an object, 2 for true, and the amount cut toward
  // zero. Touch(go, true, 1.5) gives 1 + 2 + 1 = 4.
  int Touch(engine::GameObject* go, bool on, double amount) { return (go ? 1 : 0) + (on ? 2 : 0) + static_cast<int>(amount); }
  void Fire(const std::string& what) {
    // The counter goes up inside the check and before the call, so the first handled event carries
    // 1 and events without a handler are not counted.
    if (onEvent) onEvent(what, static_cast<int>(++fired));
  }
  int FireCount() const { return fired; }
  // Without a transformer the answer is -1, which a transformer could return as well.
  int Apply(int v) { return transformer ? transformer(v) : -1; }
  engine::FrameTask YieldFrames(int frames) {
    // Each pass suspends the coroutine once, so finishedWaits goes up after the last wait and not
    // at the call. Zero or negative frames skip the waits. The coroutine keeps just the this
    // pointer, so the probe has to outlive it.
    for (int i = 0; i < frames; ++i) co_await engine::NextFrame{};
    ++finishedWaits;
  }
  bool Flag(bool b) { return b; }
  // Shows how three kinds of argument arrived: a null object reads as nil, and the mood is written
  // as its number, so Angry ends the text with 5.
  std::string Describe(engine::GameObject* go, engine::Vector3 v, Mood m) {
    return (go ? go->name() : std::string("nil")) + " " + engine::ToString(v) + " " + std::to_string(static_cast<int>(m));
  }
  std::string Kind(const std::string& s) const { return "text:" + s; }
  // The bytes come by non-const reference, which asks for a real ByteArray; a Lua string belongs
  // to the overload above.
  std::string Kind(engine::Bytes& b) const { return "bytes:" + std::to_string(b.size()); }
  std::string Kind(int a, int b) const { return "pair:" + std::to_string(a + b); }
  static int Plus(int a, int b) { return a + b; }
  void Nothing() {}
  // Keeps a callback passed as a parameter, as listener lists do.
  void Later(std::function<void(int)> f) { later.push_back(std::move(f)); }
  // Callbacks in the order Later received them. They stay here, with whatever they capture, until
  // the list is cleared or the probe is destroyed.
  std::vector<std::function<void(int)>> later;
  // The returned pointer is the one strong reference, since Last() stores a weak one. Once the
  // caller and those it shared with drop it, the sample is gone.
  std::shared_ptr<Sample> MakeSample(int size) {
    auto s = std::make_shared<Sample>();
    s->size = size;
    Sample::Last() = s;
    return s;
  }
  // A null sample gives -1, which keeps it apart from a sample of size 0.
  int SizeOf(const std::shared_ptr<Sample>& s) { return s ? s->size : -1; }

  int count = 0;
  double ratio = 0.5;
  std::string label = "probe";
  int64_t bigId = 0;
  Mood mood = Mood::Calm;
  engine::Vector3 position;
  engine::Color tint = engine::Color::white();
  engine::Rect area;
  engine::Quaternion turn;
  std::vector<std::string> names;
  std::map<std::string, int> scores;
  std::optional<int> maybe;
  std::function<void(const std::string&, int)> onEvent;
  std::function<int(int)> transformer;
  engine::Weak<engine::GameObject> friendObject;
  int fired = 0;
  int finishedWaits = 0;
  // One value for the whole process, which outlives the single probe and the Lua state, so a test
  // that changes it has to put 11 back.
  static inline int shared = 11;

 private:
  int level_ = 0;
};

// A plain host class: shared ownership with Lua.
class Parcel {
  REDOUBT_PLAIN_CLASS(Parcel)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template constructor<>();
    d.template constructor<std::string>();
    d.template method<&Self::Append>("Append");
    d.template property<&Self::text, nullptr>("text");
    d.template function<&Self::Make>("Make");
    d.template function<&Self::Join>("Join");
    d.template function<&Self::Keep>("Keep");
  }
  Parcel() = default;
  explicit Parcel(std::string t) : text_(std::move(t)) {}
  void Append(const std::string& s) { text_ += s; }
  const std::string& text() const { return text_; }
  static std::shared_ptr<Parcel> Make(const std::string& t) { return std::make_shared<Parcel>(t); }
  // Reads both texts and builds a new string; neither parcel changes, and a parcel may be joined
  // with itself.
  static std::string Join(const Parcel& a, const Parcel& b) { return a.text_ + b.text_; }
  // Holds one parcel on the host side, as a connection holds a sent packet.
  static std::shared_ptr<Parcel>& Kept() {
    // Created at the first call and shared by the whole process, so a kept parcel outlives the Lua
    // state that made it unless Keep replaces it.
    static std::shared_ptr<Parcel> kept;
    return kept;
  }
  // Storing a parcel releases the host's hold on the earlier one; a null pointer empties the slot.
  static void Keep(std::shared_ptr<Parcel> p) { Kept() = std::move(p); }

 private:
  std::string text_;
};

// The probes' class list, exported to every Lua state made after it.
void InstallProbes();

}  // namespace probes
