// One bundle in use (AssetBundleManager). Records are pooled once nobody holds them any more; a record
// back in the pool has its waiters, dependencies and bundle cleared. Frame loop only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/AssetBundle.h"
#include "engine/ClassDecl.h"

namespace redoubt {

struct ABLoadRequest;  // one LoadAB call (AssetBundleManager)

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
  int32_t markDispose = 0;                   // releases asked for while still loading
  // The manager's own bookkeeping.
  std::vector<std::shared_ptr<ABLoadRequest>> waiters;  // told once when the load attempt ends
  int32_t queued = 0;                        // requests for it waiting in the queue
  bool loadStarted = false;                  // its file is being looked for
  bool released = false;                     // no longer in the manager's map

  void Clear() {
    abName.clear();
    ab.reset();
    refCount = 0;
    finish = false;
    depends.reset();
    markDispose = 0;
    waiters.clear();
    queued = 0;
    loadStarted = false;
    released = false;
  }
};

}  // namespace redoubt
