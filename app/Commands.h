// The subcommands of the `redoubt` executable. Each command's file registers itself with
// REDOUBT_COMMAND(order, AddSomething): AddSomething(app, run) adds its options to `app` and, when
// the command is chosen, sets `run` to the action whose result is the exit code. `order` sorts the
// help listing.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <vector>

namespace app {

using Action = std::function<int()>;
using AddCommand = void (*)(CLI::App& app, Action& run);

struct CommandEntry {
  int order;
  AddCommand add;
};
std::vector<CommandEntry>& Commands();

struct CommandRegistrar {
  CommandRegistrar(int order, AddCommand add) { Commands().push_back({order, add}); }
};

}  // namespace app

#define REDOUBT_COMMAND_JOIN2(a, b) a##b
#define REDOUBT_COMMAND_JOIN(a, b) REDOUBT_COMMAND_JOIN2(a, b)
#define REDOUBT_COMMAND(order, add) \
  static const ::app::CommandRegistrar REDOUBT_COMMAND_JOIN(commandRegistrar, __LINE__)(order, add)
