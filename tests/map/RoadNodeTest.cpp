// The unweighted node graph: two-way links and routes with the fewest links.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "map/RoadNode.h"
#include "tests/testkit/TestKit.h"

using redoubt::RoadNode;

namespace {

class RoadNodeTest : public ::testing::Test {
 protected:
  RoadNode* Node(const std::string& name) {
    auto* node = engine::GameObject::Create(name)->AddComponent<RoadNode>();
    nodes[name] = node;
    return node;
  }
  void Link(const std::string& a, const std::string& b) { nodes.at(a)->connect.emplace_back(nodes.at(b)); }
  std::string Route(const std::string& from, const std::string& to) {
    auto route = nodes.at(from)->FindRoad(nodes.at(to));
    if (!route) return "none";
    std::string out;
    for (RoadNode* n : *route) out += n->gameObject()->name();
    return out;
  }

  testkit::TestEngine test;
  std::map<std::string, RoadNode*> nodes;
};

TEST_F(RoadNodeTest, InitMakesLinksTwoWayAndDropsGoneNodes) {
  for (const char* n : {"a", "b", "c", "d"}) Node(n);
  Link("a", "b");
  Link("a", "c");
  Link("a", "d");
  Link("b", "a");
  engine::Object::DestroyImmediate(nodes["d"]->gameObject());
  nodes["a"]->Init();
  ASSERT_EQ(nodes["a"]->connect.size(), 2u);
  EXPECT_EQ(nodes["a"]->connect[0].get(), nodes["b"]);
  EXPECT_EQ(nodes["a"]->connect[1].get(), nodes["c"]);
  EXPECT_EQ(nodes["b"]->connect.size(), 1u);  // already linked back: not twice
  ASSERT_EQ(nodes["c"]->connect.size(), 1u);
  EXPECT_EQ(nodes["c"]->connect[0].get(), nodes["a"]);
}

TEST_F(RoadNodeTest, RoutesTakeTheFewestLinksAndTiesGoThroughEarlierLinks) {
  //   a — b — c — f
  //   |       |
  //   d ——————e       g (alone)
  for (const char* n : {"a", "b", "c", "d", "e", "f", "g"}) Node(n);
  for (auto [x, y] : {std::pair{"a", "b"}, {"b", "c"}, {"c", "f"}, {"a", "d"}, {"d", "e"}, {"e", "c"}}) Link(x, y);
  for (auto& [name, node] : nodes) node->Init();
  EXPECT_EQ(Route("a", "f"), "abcf");
  EXPECT_EQ(Route("f", "a"), "fcba");
  EXPECT_EQ(Route("a", "e"), "ade");
  EXPECT_EQ(Route("b", "e"), "bce");  // b–c–e and b–a–d–e: fewest links
  EXPECT_EQ(Route("c", "a"), "cba");  // c–b–a and c–e–d–a... b links to c first
  EXPECT_EQ(Route("a", "a"), "a");
  EXPECT_EQ(Route("a", "g"), "none");
  EXPECT_FALSE(nodes["a"]->FindRoad(nullptr));
}

TEST_F(RoadNodeTest, AmongEqualRoutesTheEarlierInsertedWins) {
  //   s — x — t  and  s — y — t: x is linked first
  for (const char* n : {"s", "x", "y", "t"}) Node(n);
  for (auto [a, b] : {std::pair{"s", "x"}, {"s", "y"}, {"x", "t"}, {"y", "t"}}) Link(a, b);
  for (auto& [name, node] : nodes) node->Init();
  EXPECT_EQ(Route("s", "t"), "sxt");
  nodes["s"]->connect = {nodes["y"], nodes["x"]};
  EXPECT_EQ(Route("s", "t"), "syt");
}

}  // namespace
