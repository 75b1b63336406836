// A world map built as scene objects, laid out as GMap reads it: root/nodes/<group>/<id> and
// root/roads/<group>/<a_b> with a RoadBezier. Nodes may stand at positions, so that roads between them
// can be real straight curves.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "map/GMap.h"
#include "map/RoadBezier.h"

namespace maptest {

class MapScene {
 public:
  explicit MapScene(const std::string& name = "map") {
    root = engine::GameObject::Create(name);
    map = root->AddComponent<redoubt::GMap>();
    nodes = Child(root->transform(), "nodes");
    roads = Child(root->transform(), "roads");
  }

  // A new group under nodes/ or roads/ (later items go into it).
  void NodeGroup() { nodeGroup_ = Child(nodes, "group" + std::to_string(nodes->childCount())); }
  void RoadGroup() { roadGroup_ = Child(roads, "group" + std::to_string(roads->childCount())); }

  engine::Transform* Node(const std::string& name, engine::Vector3 position = {}) {
    if (!nodeGroup_) NodeGroup();
    engine::Transform* node = Child(nodeGroup_, name);
    node->SetLocalPosition(position);
    positions_[name] = node;
    return node;
  }
  void Node(int id, engine::Vector3 position = {}) { Node(std::to_string(id), position); }

  // A road whose stored length is given (its curve stays at the origin).
  redoubt::RoadBezier* Road(const std::string& name, float length) {
    if (!roadGroup_) RoadGroup();
    redoubt::RoadBezier* curve = Child(roadGroup_, name)->gameObject()->AddComponent<redoubt::RoadBezier>();
    curve->length = length;
    return curve;
  }
  redoubt::RoadBezier* Road(int a, int b, float length) {
    return Road(std::to_string(a) + "_" + std::to_string(b), length);
  }
  // A straight road between two placed nodes, measured as the map tools measure it.
  redoubt::RoadBezier* StraightRoad(int a, int b) {
    redoubt::RoadBezier* curve = Road(a, b, 0);
    curve->startPos = positions_.at(std::to_string(a));
    curve->endPos = positions_.at(std::to_string(b));
    curve->ResetPoint();
    curve->CalcLength();
    return curve;
  }

  // The five set-up steps.
  void Build() {
    map->InitNode();
    map->InitRoad();
    map->InitLength();
    map->InitPath();
    map->Floyd();
  }

  engine::GameObject* root;
  redoubt::GMap* map;
  engine::Transform* nodes;
  engine::Transform* roads;

 private:
  static engine::Transform* Child(engine::Transform* parent, const std::string& name) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetParent(parent, false);
    return go->transform();
  }
  engine::Transform* nodeGroup_ = nullptr;
  engine::Transform* roadGroup_ = nullptr;
  std::map<std::string, engine::Transform*> positions_;
};

}  // namespace maptest
