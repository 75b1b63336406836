// The subcommands of the `redoubt` executable. Each Add…Command registers its options on `app` and
// sets `run` to the action taken when it is chosen; the action's result is the exit code.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

namespace app {

using Action = std::function<int()>;

void AddRunCommand(CLI::App& app, Action& run);
void AddClassesCommand(CLI::App& app, Action& run);

}  // namespace app
