// One bundle in use, and also the record of one pending request for it (AssetBundleManager).
// Records are pooled; a record back in the pool has its events, dependencies and bundle cleared.
// Frame loop only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/AssetBundle.h"
#include "engine/ClassDecl.h"

namespace redoubt {

class ABCache {
  REDOUBT_PLAIN_CLASS(ABCache)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::abName>("abName");
    d.template field<&Self::ab>("ab");
    d.template field<&Self::refCount>("refCount");
    d.template field<&Self::finish>("finish");
    d.template field<&Self::depends>("depends");
    d.template field<&Self::markDispose>("markDispose");
  }

  std::string abName;                        // hex file name + ".ab"
  std::shared_ptr<engine::AssetBundle> ab;   // once loaded
  int32_t refCount = 0;                      // holders
  bool finish = false;                       // the load attempt has ended
  std::optional<std::vector<std::string>> depends;  // set for a bundle requested by name, itself included
  std::vector<std::function<void()>> completeEvent;  // called once when the load succeeds
  std::vector<std::function<void()>> errorEvent;     // called once when it fails
  int32_t markDispose = 0;                   // releases asked for while still loading

  void Clear() {
    abName.clear();
    ab.reset();
    refCount = 0;
    finish = false;
    depends.reset();
    completeEvent.clear();
    errorEvent.clear();
    markDispose = 0;
  }
};

}  // namespace redoubt
