#include "map/ShortestRoutes.h"

#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace redoubt {

void ShortestRoutes::ResetLengths(int n) {
  lengthN_ = n;
  length_.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0);
}

void ShortestRoutes::ResetRoutes(std::vector<int> ids) {
  ids_ = std::move(ids);
  via_.assign(ids_.size() * ids_.size(), kNone);
}

// The loop runs on an encoding in which a plain "shorter" is the whole rule: no route is "infinite", a
// pair of one node with itself is 0 (nothing positive is shorter, and it is never a leg), and lengths
// below 0 stay as they are (nothing positive is shorter). Legs come from a copy of row k in which
// everything not positive is infinite. Len must hold twice the longest possible route below its
// infinity; Relax picks 32 or 64 bits for that.
template <class Len>
void ShortestRoutes::RelaxAs() {
  constexpr Len kInf = std::numeric_limits<Len>::max() / 2;
  const int n = routeSize();
  const size_t cells = length_.size();
  std::vector<Len> wide;
  Len* d;
  if constexpr (std::is_same_v<Len, int32_t>) {
    d = length_.data();
  } else {
    wide.assign(length_.begin(), length_.end());
    d = wide.data();
  }
  std::vector<int32_t> diagonal(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    Len* row = d + Cell(i, 0);
    diagonal[static_cast<size_t>(i)] = length_[Cell(i, i)];
    for (int j = 0; j < n; ++j)
      if (row[j] == 0) row[j] = kInf;
    row[i] = 0;
  }

  std::vector<Len> leg(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    const Len* rowK = d + Cell(k, 0);
    for (int j = 0; j < n; ++j) leg[static_cast<size_t>(j)] = rowK[j] > 0 ? rowK[j] : kInf;
    const Len* legs = leg.data();
    const int32_t through = k;
    for (int i = 0; i < n; ++i) {
      Len* rowI = d + Cell(i, 0);
      const Len ik = rowI[k];
      if (ik <= 0 || ik >= kInf) continue;
      int32_t* viaI = via_.data() + Cell(i, 0);
      for (int j = 0; j < n; ++j) {  // branch-free, so that it vectorises
        const Len s = ik + legs[j];
        const bool shorter = s < rowI[j];
        rowI[j] = shorter ? s : rowI[j];
        viaI[j] = shorter ? through : viaI[j];
      }
    }
  }

  constexpr Len kLongest = std::numeric_limits<int32_t>::max();  // a longer route saturates
  for (size_t c = 0; c < cells; ++c) length_[c] = d[c] == kInf ? 0 : static_cast<int32_t>(d[c] > kLongest ? kLongest : d[c]);
  for (int i = 0; i < n; ++i) length_[Cell(i, i)] = diagonal[static_cast<size_t>(i)];
}

void ShortestRoutes::Relax() {
  if (lengthN_ != routeSize())
    throw std::logic_error("the length and route matrices are of different sizes (" + std::to_string(lengthN_) +
                           " and " + std::to_string(routeSize()) + " nodes)");
  int64_t total = 0;  // no route is longer than all roads together
  for (int32_t v : length_)
    if (v > 0) total += v;
  if (2 * total < std::numeric_limits<int32_t>::max() / 2) RelaxAs<int32_t>();
  else RelaxAs<int64_t>();
}

void ShortestRoutes::Spell(int i, int j, bool withStart, std::vector<int>& out) const {
  int32_t how = via_[Cell(i, j)];
  if (how >= 0) {
    Spell(i, how, withStart, out);
    Spell(how, j, false, out);
    return;
  }
  if (how == kNone) return;
  if (withStart) out.push_back(ids_[static_cast<size_t>(i)]);
  if (how == kDirect) out.push_back(ids_[static_cast<size_t>(j)]);
}

std::vector<int> ShortestRoutes::Route(int i, int j) const {
  std::vector<int> out;
  Spell(i, j, true, out);
  return out;
}

size_t ShortestRoutes::routeCount() const {
  size_t count = 0;
  for (int32_t how : via_) count += how != kNone;
  return count;
}

}  // namespace redoubt
