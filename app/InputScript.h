// Input fed to a script run at given frames (`redoubt script --input FILE`), so that Lua tests can
// press buttons without any feeding call being visible to scripts. One event per line:
//
//   <frame> mouse <x> <y>              move the mouse (screen pixels, origin bottom left)
//   <frame> down <button> | up <button> mouse buttons (0 the left one)
//   <frame> touch <id> <phase> <x> <y>  phase: began, moved, stationary, ended, canceled
//   <frame> key <code> down|up          key codes as numbers
//   # a comment, blank lines ignored
//
// Events of frame N take effect in frame N (the first frame is 1).
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "engine/Input.h"

namespace app {

class InputScript {
 public:
  // Reads the events; a malformed line throws std::invalid_argument naming its number.
  static InputScript Parse(std::istream& in);
  // Feeds the events due in `frame` into `input`.
  void FeedFrame(long frame, engine::Input& input) const;
  size_t size() const { return events_.size(); }

 private:
  struct Event {
    long frame;
    enum Kind { Mouse, Down, Up, Touch, Key } kind;
    int code = 0;
    engine::TouchPhase phase = engine::TouchPhase::Began;
    engine::Vector2 at;
    bool down = false;
  };
  std::vector<Event> events_;
};

}  // namespace app
