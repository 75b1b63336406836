// `redoubt script FILE.lua`: the host's Lua state, with every exported class and the script loader,
// running FILE instead of the macro script and the launcher; then frames until the script quits.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/Commands.h"
#include "app/ConsoleLua.h"
#include "app/FrameLoop.h"
#include "app/HostOptions.h"
#include "app/InputScript.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "startup/HostSetup.h"

namespace app {
namespace {

struct ScriptOptions {
  HostOptions host;
  std::string file;
  long frames = 0;
  // Passed to the loop even when it is not given, unlike frames, so a script that does not quit
  // ends after 60 s by default.
  double timeout = 60;
  std::string input;  // events to feed at given frames
};

// Returns 2 when a file cannot be read or the input file does not parse, 1 when the script fails,
// 124 on time-out, the script's own code when it quits, else 0. Both files are read before the
// host is set up, so a wrong path ends the command early.
int RunScriptFile(const ScriptOptions& options) {
  std::ifstream in(options.file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "redoubt script: cannot read %s\n", options.file.c_str());
    return 2;
  }
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  engine::Bytes code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  InputScript events;
  if (!options.input.empty()) {
    std::ifstream feed(options.input);
    if (!feed) {
      std::fprintf(stderr, "redoubt script: cannot read %s\n", options.input.c_str());
      return 2;
    }
    try {
      events = InputScript::Parse(feed);
    } catch (const std::invalid_argument& e) {
      std::fprintf(stderr, "redoubt script: %s: %s\n", options.input.c_str(), e.what());
      return 2;
    }
  }
  options.host.Apply();
  redoubt::InstallHost();
  engine::Engine engine;

  bool failed = false;
  redoubt::SLuaEntry* entry = StartConsoleLua(failed);
  entry->lua->RunString("RELEASE = true");
  // Lua takes a chunk name starting with @ as a file name, so its error messages point at the
  // script.
  entry->lua->RunChunk(code, "@" + options.file);
  if (failed) return 1;
  // A script that quits in its top-level code ends here without running a frame.
  if (auto quit = engine::Application::quitRequested()) return *quit;

  FrameLoopLimits limits;
  if (options.frames > 0) limits.frames = options.frames;
  limits.seconds = options.timeout;
  // Frame 1 gets its events before the loop starts; the stop callback then feeds one frame ahead,
  // for example frame 5 while frameCount is 4.
  events.FeedFrame(1, engine.input());
  limits.stop = [&] {
    events.FeedFrame(engine.time().frameCount + 1, engine.input());
    return failed;
  };
  FrameLoopResult result = RunFrames(engine, limits);
  if (failed) return 1;
  if (result.quitCode) return *result.quitCode;
  if (result.timedOut) {
    std::fprintf(stderr, "redoubt script: %s timed out after %.0f s without Application.Quit\n", options.file.c_str(),
                 options.timeout);
    return 124;
  }
  return 0;
}

void AddScriptCommand(CLI::App& app, Action& run) {
  auto options = std::make_shared<ScriptOptions>();
  CLI::App* cmd = app.add_subcommand("script", "Run a Lua file in the host's Lua state, then frames until it quits");
  cmd->add_option("file", options->file, "The Lua file")->required();
  options->host.AddTo(*cmd);
  cmd->add_option("--frames", options->frames, "Stop after this many frames (exit code 0)");
  cmd->add_option("--timeout", options->timeout, "Give up after this many seconds (exit code 124)");
  cmd->add_option("--input", options->input, "Feed the input events of this file at their frames (see app/InputScript.h)");
  cmd->callback([&run, options] { run = [options] { return RunScriptFile(*options); }; });
}

}  // namespace

REDOUBT_COMMAND(15, AddScriptCommand);

}  // namespace app
