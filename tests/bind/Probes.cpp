/*
 * Builds one list of the probe classes and the Mood enum on the first call and installs it each
 * time.
 */
#include "tests/bind/Probes.h"

#include "bind/ClassList.h"

namespace probes {

void InstallProbes() {
  static const engine::ClassList list = bind::ClassListOf<Probe, Parcel, Sample>(
      "tests", {engine::DeclareEnum<Mood>("Mood", {{"Calm", Mood::Calm}, {"Angry", Mood::Angry}, {"Sleepy", Mood::Sleepy}})});
  engine::ClassLists::Install(list);
}

}  // namespace probes
