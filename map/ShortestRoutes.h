// All-pairs shortest routes between the map's nodes, kept compactly.
//
// The rules are the road graph's: a length of 0 stands for "no route" (so a road of length 0 is no
// road), a leg of length 0 or less is never travelled, a pair of one node with itself is never
// relaxed, and a route is replaced only by a strictly shorter one, so on a tie the route found first
// stays. The relaxation is the classic triple loop, intermediate node outermost.
//
// Storage is 8 bytes per pair of nodes, whatever the routes' lengths: the length, and how the route was
// made — a direct road, the lone node, none, or the join of the routes i→k and k→j (duplicated middle
// node dropped). Route(i, j) spells the ids out from that. Spelling a join from the final halves gives
// the ids the join copied when it was made: both halves were shortest then (positive legs, strict
// improvement), and a shortest route is never replaced afterwards, since only a strictly shorter one
// may replace it — and a shorter half would have given a shorter i→j as well, so the join itself would
// not be final. Halves come from earlier rounds than their join, so spelling ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace redoubt {

class ShortestRoutes {
 public:
  // How a route begins before any relaxation.
  enum Start : int32_t { kDirect = -1, kLone = -2, kNone = -3 };

  // An n × n length matrix, every entry 0.
  void ResetLengths(int n);
  // An n × n route matrix over these node ids (index i is ids[i]), every route none.
  void ResetRoutes(std::vector<int> ids);

  int lengthSize() const { return lengthN_; }
  int routeSize() const { return static_cast<int>(ids_.size()); }
  const std::vector<int>& ids() const { return ids_; }

  int Length(int i, int j) const { return length_[Cell(i, j, lengthN_)]; }
  void SetLength(int i, int j, int length) { length_[Cell(i, j, lengthN_)] = length; }
  void SetStart(int i, int j, Start start) { via_[Cell(i, j)] = start; }

  // Relaxes every pair through every node. The two matrices must be of one size (std::logic_error).
  void Relax();

  bool HasRoute(int i, int j) const { return via_[Cell(i, j)] != kNone; }
  // The route's node ids from i to j, both included; empty when there is none.
  std::vector<int> Route(int i, int j) const;
  // Pairs that have a route.
  size_t routeCount() const;
  // Memory held by the matrices.
  size_t bytes() const { return (length_.capacity() + via_.capacity()) * sizeof(int32_t) + ids_.capacity() * sizeof(int); }

 private:
  // The matrices may be of different sizes between their resets; Relax makes sure they are not.
  static size_t Cell(int i, int j, size_t n) { return static_cast<size_t>(i) * n + static_cast<size_t>(j); }
  size_t Cell(int i, int j) const { return Cell(i, j, ids_.size()); }
  void Spell(int i, int j, bool withStart, std::vector<int>& out) const;
  template <class Len>
  void RelaxAs();

  int lengthN_ = 0;
  std::vector<int> ids_;
  std::vector<int32_t> length_;
  std::vector<int32_t> via_;  // a Start, or the intermediate node index of a join
};

}  // namespace redoubt
