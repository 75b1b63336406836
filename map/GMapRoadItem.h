// One direction of one road: its rounded length, its end node ids, its curve and which way it runs.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/ClassDecl.h"
#include "engine/Math.h"
#include "engine/Weak.h"
#include "map/RoadBezier.h"

namespace redoubt {

class GMapRoadItem {
  REDOUBT_PLAIN_CLASS(GMapRoadItem)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template constructor<RoadBezier&, bool>();
    d.template field<&Self::length>("length");
    d.template property<&Self::snode, &Self::SetSnode>("snode");
    d.template property<&Self::enode, &Self::SetEnode>("enode");
    d.template field<&Self::bezier>("bezier");
    d.template field<&Self::dir>("dir");
    d.template method<&Self::GetPos>("GetPos");
  }

  // Reads the two node ids from the curve object's name ("4_9"): a→b when `forward`, else b→a.
  // Throws std::invalid_argument for a name that is not two decimal ids joined by "_".
  GMapRoadItem(RoadBezier& curve, bool forward);
  GMapRoadItem() = default;

  int length = 0;                         // the curve length, rounded half to even
  engine::Weak<RoadBezier> bezier;
  engine::Vector2 dir;                    // (1, 0) forward, (-1, 1) backward

  int snode() const { return snode_; }
  int enode() const { return enode_; }
  void SetSnode(int id) { snode_ = id; ++edits; }
  void SetEnode(int id) { enode_ = id; ++edits; }

  // The curve point, road-local, at t from snode (0) to enode (1).
  engine::Vector3 GetPos(float t) const;

  // Counts changes of any item's end ids, so that lookups indexed by them know to refile.
  static inline uint64_t edits = 0;

 private:
  int snode_ = 0;
  int enode_ = 0;
};

// The node ids of a road object's name: the text before the first "_" and the text after it, up to a
// second "_" if there is one. Throws std::invalid_argument naming the text.
struct RoadEnds {
  int a, b;
};
RoadEnds ParseRoadName(std::string_view name);
// A decimal node id (an optional sign, then digits); throws std::invalid_argument naming the text.
int ParseNodeId(std::string_view text);
// A curve length as the graph weighs it: rounded to the nearest integer, ties to even.
int RoundLength(float length);

}  // namespace redoubt
