/*
 * Parses a whole input script up front into a list of events, then replays it by frame number.
 * Parse rejects bad lines before anything is fed, and FeedFrame leaves the list untouched, so the
 * caller only has to pass each frame number once.
 */
#include "app/InputScript.h"

#include <sstream>
#include <stdexcept>

namespace app {

namespace {
// The names are matched exactly, in lower case; an unknown one throws.
engine::TouchPhase PhaseNamed(const std::string& name) {
  static const std::pair<const char*, engine::TouchPhase> kPhases[] = {
      {"began", engine::TouchPhase::Began},   {"moved", engine::TouchPhase::Moved},
      {"stationary", engine::TouchPhase::Stationary}, {"ended", engine::TouchPhase::Ended},
      {"canceled", engine::TouchPhase::Canceled}};
  for (const auto& [n, p] : kPhases)
    if (name == n) return p;
  throw std::invalid_argument("unknown touch phase " + name);
}
}  // namespace

InputScript InputScript::Parse(std::istream& in) {
  InputScript script;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream words(line);
    Event e{};
    std::string kind;
    // A line without a leading number is blank, a comment or an error. The failed read leaves
    // `words` unusable, so a fresh stream looks at the first word.
    if (!(words >> e.frame)) {
      std::istringstream probe(line);
      std::string first;
      if (!(probe >> first) || first[0] == '#') continue;
      throw std::invalid_argument("input line " + std::to_string(number) + ": expected a frame number");
    }
    bool ok = static_cast<bool>(words >> kind);
    if (kind == "mouse") {
      e.kind = Event::Mouse;
      ok = ok && (words >> e.at.x >> e.at.y);
    } else if (kind == "down" || kind == "up") {
      e.kind = kind == "down" ? Event::Down : Event::Up;
      ok = ok && (words >> e.code);
    } else if (kind == "touch") {
      e.kind = Event::Touch;
      std::string phase;
      // "5 touch 1 began 100 200" gives frame 5, code 1 and the position (100, 200). The phase is
      // looked up only after all the words were read.
      ok = ok && (words >> e.code >> phase >> e.at.x >> e.at.y);
      if (ok) e.phase = PhaseNamed(phase);
    } else if (kind == "key") {
      e.kind = Event::Key;
      std::string dir;
      ok = ok && (words >> e.code >> dir) && (dir == "down" || dir == "up");
      e.down = dir == "down";
    } else {
      ok = false;
    }
    // Frames count from 1, so an event for frame 0 or below could never come due and is refused
    // like an unreadable line.
    if (!ok || e.frame < 1) throw std::invalid_argument("input line " + std::to_string(number) + ": cannot read '" + line + "'");
    script.events_.push_back(e);
  }
  return script;
}

void InputScript::FeedFrame(long frame, engine::Input& input) const {
  // Scans the full list for each frame, so lines need not be sorted by frame; events of the same
  // frame are fed in the order of the file.
  for (const Event& e : events_) {
    if (e.frame != frame) continue;
    switch (e.kind) {
      case Event::Mouse: input.FeedMouse(e.at); break;
      case Event::Down: input.FeedMouseButton(e.code, true); break;
      case Event::Up: input.FeedMouseButton(e.code, false); break;
      case Event::Touch: input.FeedTouch(e.code, e.phase, e.at); break;
      case Event::Key: input.FeedKey(static_cast<engine::KeyCode>(e.code), e.down); break;
    }
  }
}

}  // namespace app
