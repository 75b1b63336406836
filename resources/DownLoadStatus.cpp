/*
 * Pairs each status with its script name by hand, so a status added to the enum stays unknown to
 * scripts until it gets a pair here too.
 */
#include "resources/DownLoadStatus.h"

namespace redoubt {

engine::EnumInfo DeclareDownLoadStatus() {
  return engine::DeclareEnum<DownLoadStatus>("DownLoadStatus", {{"None", DownLoadStatus::None},
                                                                {"DownLoading", DownLoadStatus::DownLoading},
                                                                {"Retry", DownLoadStatus::Retry},
                                                                {"Finish", DownLoadStatus::Finish},
                                                                {"Error", DownLoadStatus::Error}});
}

}  // namespace redoubt
