// Downloaded manifest bundles: reading one either refuses it or gives a manifest whose invariants
// hold, so that the comparison, the dependency table and the signature check run on it cleanly.
// Half the inputs are taken as the manifest document itself and wrapped by the bundle writer, so
// that the checks behind the bundle's checksums are reached too.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>

#include "engine/AssetBundle.h"
#include "engine/TextAsset.h"
#include "resources/ABDependManager.h"
#include "resources/AppConfig.h"
#include "resources/ContentTools.h"
#include "resources/ManifestSignature.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// The development public key: the fuzzer cannot forge a signature, but every path up to the
// verification runs.
constexpr const char* kPublicKey = "Fdgpx+2GB7LdQBOWOYGW8UcwozFN2A11C+VEnUbic4E=";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    redoubt::RegisterResourceClasses();
    return true;
  }();
  (void)registered;
  FuzzedDataProvider input(data, size);
  const bool wrap = input.ConsumeBool();
  const std::string signature = input.ConsumeRandomLengthString(100);
  engine::Bytes bytes = input.ConsumeRemainingBytes<uint8_t>();
  if (wrap) {
    engine::BundleWriter writer("appconfig");
    writer.Add("appconfig", engine::AssetKind::Serialized, bytes);
    writer.Add(redoubt::ManifestSignature::AssetName(), engine::AssetKind::Text, engine::ToBytes(signature));
    bytes = writer.Build();
    if (bytes.empty()) return 0;
  }
  auto bundle = engine::AssetBundle::LoadFromMemory(std::move(bytes));
  if (!bundle) return 0;
  auto manifest = bundle->LoadAsset<redoubt::AppConfig>("appconfig");
  auto sig = bundle->LoadAsset<engine::TextAsset>(redoubt::ManifestSignature::AssetName());
  bundle->Unload(true);
  if (!manifest) return 0;

  const auto& d = manifest->depends;
  Check(d.CheckInvariants().empty());
  redoubt::ABDependManager table(d);
  for (const auto& name : d.abs) {
    const auto* depends = table.GetDepends(name);
    Check(depends != nullptr);
    for (const auto& dep : *depends) Check(table.Contains(dep));
  }
  const auto same = manifest->Compare(*manifest);
  Check(same.files.size() == 1 && same.total == redoubt::AppConfig::kManifestNominalSize);
  redoubt::AppConfig empty;
  const auto all = empty.Compare(*manifest);
  Check(all.files.size() == d.abs.size() + d.luas.size() + 1);
  if (sig) redoubt::ManifestSignature::Verify(redoubt::ManifestSignature::Payload(*manifest), sig->text(), kPublicKey);
  return 0;
}
