// The Lua server: owns the main Lua state of the game, exports every installed class list when it starts,
// runs chunks and strings, drives script coroutines on the frame loop, and closes cleanly.
//
//   bind::LuaServer lua;
//   lua.Init();                                   // state, prelude, every installed class list
//   bind::SetScriptLoader([](std::string_view name) -> std::optional<engine::Bytes> { ... });
//   lua.RunChunk(bytes, "tmp");                    // errors are reported, and returned as false
//   lua.RunScript("launcher");                     // through the script loader
//
// Everything here belongs to the frame loop. Closing while Lua code is on the C stack (a script that
// restarts the game) is carried out once that code has returned; from the moment Close() is called
// no callback, coroutine or chunk of this state runs again.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Bytes.h"

struct lua_State;
namespace engine {
class Object;
}

namespace bind {

class Context;

// Finds a script by name ("ui/login" or "ui.login"): its bytes, or none if it does not exist. May
// throw (a damaged file); the message becomes the Lua error of the require or run.
using ScriptLoader = std::function<std::optional<engine::Bytes>(std::string_view name)>;
// One loader for the whole process, used by `require` and RunScript of every state.
void SetScriptLoader(ScriptLoader loader);
void ClearScriptLoader();
bool HasScriptLoader();

// Every server exports the classes of the installed class lists (engine/ClassList.h) when it starts.

class LuaServer {
 public:
  LuaServer();
  ~LuaServer();
  LuaServer(const LuaServer&) = delete;
  LuaServer& operator=(const LuaServer&) = delete;

  struct Options {
    // Engine objects as FFI cdata, so that a destroyed object is `== nil` in scripts. Without it they
    // are userdata (faster where the JIT compiler is off; scripts then test with IsNull).
    bool nilComparableObjects = true;
  };
  // Creates the state and registers the prelude, and every installed class list.
  void Init() { Init(Options{}); }
  void Init(const Options& options);
  bool running() const;
  lua_State* state() const;

  // Runs a chunk (source or precompiled) under `chunkName`; false on a load or run error, which is
  // reported to the error listeners and the log, with a traceback.
  bool RunChunk(engine::ByteView code, std::string_view chunkName);
  bool RunString(std::string_view code, std::string_view chunkName = "=string");
  // RunString for code from a tool: its own load or run error is only returned (lastError), not
  // reported to the error listeners or the log.
  bool RunStringUnreported(std::string_view code, std::string_view chunkName);
  // Runs a script found by the script loader (not cached; `require` caches).
  bool RunScript(std::string_view name);
  // Sets the global `name` to an engine object (nil for none or a destroyed one).
  void SetGlobal(std::string_view name, engine::Object* object);
  // The text of the last reported error ("" if none).
  const std::string& lastError() const { return lastError_; }

  // Output hooks: `print` lines and error reports (message and traceback). Returns a token.
  int AddPrintListener(std::function<void(std::string_view)> listener);
  int AddErrorListener(std::function<void(std::string_view)> listener);
  void RemoveListener(int token);

  // Lua allocator calls so far (tests and benchmarks check that calls do not allocate).
  size_t allocationCount() const;

  void Close();

  // The game's main state: the server the Lua host marks as such (none before, and once it closes).
  // Host subsystems that serve the game's state (the debug console) find it here.
  static LuaServer* Main() { return main_; }
  void BecomeMain() { main_ = this; }

 private:
  bool Run(const std::function<int(lua_State*)>& load);
  std::shared_ptr<Context> context_;
  static inline LuaServer* main_ = nullptr;
  std::shared_ptr<bool> alive_;  // lets a run notice that the server was deleted by the script it ran
  std::string lastError_;
};

}  // namespace bind
