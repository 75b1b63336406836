/*
 * Plans a journey over the road graph and walks it frame by frame. FindPath asks the map for
 * routes and sets node, road, step and path together; Update then advances step along road, places
 * the object on the curve, and at each road's end drops the first id of path and looks up the next
 * road. Those four members describe one position, so a change to one has to keep the others in
 * line.
 */
#include "map/PathFinder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"

namespace redoubt {

namespace {

// Accepts either a game object or a component; a null object fails both casts and gives null.
engine::Transform* TransformOf(engine::Object* object) {
  if (auto* go = dynamic_cast<engine::GameObject*>(object)) return go->transform();
  if (auto* component = dynamic_cast<engine::Component*>(object)) return component->transform();
  return nullptr;
}

}  // namespace

GMap& PathFinder::Map() const {
  GMap* graph = map.get();
  if (!graph) throw std::runtime_error("PathFinder: " + gameObject()->name() + " has no map");
  return *graph;
}

void PathFinder::FindPath(int dst) {
  GMap& graph = Map();
  // Every lookup comes first: an unreachable destination changes nothing.
  if (road && step > 0 && step < 1) {
    const int s = road->snode(), e = road->enode();
    const float length = static_cast<float>(road->length);
    const int back = RoundLength(step * length), on = RoundLength((1 - step) * length);
    std::shared_ptr<GMapPathItem> viaStart = graph.GetPath(s, dst), viaEnd = graph.GetPath(e, dst);
    // On a road of length 10 at step 0.3, back is 3 and on is 7. With 5 left via the start and 2
    // via the end, 8 beats 9 and the object turns: step becomes 0.7 on the reverse road, which is
    // the same point, so it does not jump. A tie keeps going forward.
    if (back + viaStart->length < on + viaEnd->length) {
      std::shared_ptr<GMapRoadItem> reverse = graph.GetRoad(e, s);
      node = e;
      road = std::move(reverse);
      step = 1 - step;
      path.assign(1, e);
      path.insert(path.end(), viaStart->path().begin(), viaStart->path().end());
    } else {
      path.assign(1, s);
      path.insert(path.end(), viaEnd->path().begin(), viaEnd->path().end());
    }
  } else {
    std::shared_ptr<GMapPathItem> route = graph.GetPath(node, dst);
    // A route to the node itself has one id and so no first road; the next Update then finishes
    // the journey.
    std::shared_ptr<GMapRoadItem> first = route->path().size() >= 2 ? graph.GetRoad(route->path()[0], route->path()[1]) : nullptr;
    node = route->GetSt();
    step = 0;
    path = route->path();
    if (first) road = std::move(first);
  }
  destNode = dst;
  state = WorkState::Move;
}

void PathFinder::Reset() {
  road.reset();
  state = WorkState::None;
  step = 0;
  path.clear();
}

void PathFinder::SetDir(engine::Vector3 direction) {
  engine::Vector3 scale = transform()->localScale();
  scale.x = direction.x < 0 ? std::fabs(scale.x) : -std::fabs(scale.x);
  transform()->SetLocalScale(scale);
  ReferGameObjects* table = attach.get();
  if (!table || !table->HasKey("bubble")) return;
  // The reciprocal cancels this object's scale, sign included: an x of -2 gives -0.5.
  if (engine::Transform* bubble = TransformOf(table->Get("bubble")))
    bubble->SetLocalScale({1 / scale.x, 1 / scale.y, 1 / scale.z});
}

void PathFinder::Update() {
  if (state != WorkState::Move) return;
  // Tested before the road check, because on arrival path holds a single id and would count as a
  // lost road. The state is cleared before the callback so that a FindPath made inside it stays in
  // force.
  if (node == destNode) {
    state = WorkState::None;
    if (finishCallback) finishCallback();
    return;
  }
  RoadBezier* curve = road ? road->bezier.get() : nullptr;
  if (!curve || path.size() < 2) {  // a journey whose road went away cannot go on
    engine::Log::Error("PathFinder: " + gameObject()->name() + " lost its road and stops");
    Reset();
    return;
  }
  // A road of length 0 is crossed in one frame (its step would be 0/0 while the game is paused).
  const float dt = static_cast<float>(engine::Time::deltaTime());
  // At speed 100, a frame of 0.1 s on a road of length 200 adds 0.05. The cap at 1 drops any
  // distance beyond the node rather than carrying it to the next road.
  step = road->length > 0 ? std::min(step + speed * dt / static_cast<float>(road->length), 1.0f) : 1.0f;
  engine::Vector3 target = curve->transform()->TransformPoint(road->GetPos(step));
  engine::Vector3 direction = target - transform()->position();
  if (!(direction == engine::Vector3{})) SetDir(direction);  // standing still (a pause) keeps the facing
  transform()->SetPosition(target);
  if (step >= 1) {
    path.erase(path.begin());
    node = path.front();
    step = 0;
    if (path.size() >= 2) {  // a road that went away stops the journey next frame, with an error
      GMap* graph = map.get();
      road = graph ? graph->FindRoad(node, path[1]) : nullptr;
    }
  }
}

}  // namespace redoubt
