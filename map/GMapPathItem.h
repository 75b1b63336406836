// One shortest route: its total length and its node ids from start to end, both included.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ClassDecl.h"

namespace redoubt {

class GMapPathItem {
  REDOUBT_PLAIN_CLASS(GMapPathItem)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template constructor<int, std::vector<int>>();
    d.template field<&Self::length>("length");
    d.template property<&Self::path, &Self::SetPath>("path");
    d.template method<&Self::GetSt>("GetSt");
    d.template method<&Self::GetEd>("GetEd");
    d.template method<&Self::ToString>("ToString");
  }

  GMapPathItem() = default;
  GMapPathItem(int length_, std::vector<int> path) : length(length_), path_(std::move(path)) {}

  int length = 0;

  const std::vector<int>& path() const { return path_; }
  void SetPath(std::vector<int> path) {
    path_ = std::move(path);
    ++edits;
  }
  // First and last id; an empty route has neither (std::out_of_range).
  int GetSt() const;
  int GetEd() const;
  // The ids one after another, no separator ("123").
  std::string ToString() const;

  // Counts changes of any item's route, so that lookups indexed by route ends know to refile.
  static inline uint64_t edits = 0;

 private:
  std::vector<int> path_;
};

}  // namespace redoubt
