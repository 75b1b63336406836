#include "tests/bind/Probes.h"

#include "bind/Class.h"

namespace probes {

void ExportProbes(lua_State* L) {
  bind::Export<Probe, Parcel, Sample>(L);
  bind::ExportEnum(L, engine::DeclareEnum<Mood>("Mood", {{"Calm", Mood::Calm}, {"Angry", Mood::Angry}, {"Sleepy", Mood::Sleepy}}));
}

}  // namespace probes
