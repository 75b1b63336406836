// The `redoubt` executable: the host and its tools as subcommands.
#include <algorithm>
#include <cstdio>
#include <exception>

#include "app/Commands.h"

// The function-local static is built at the first call, so commands can register before main
// whichever source file is initialized first.
std::vector<app::CommandEntry>& app::Commands() {
  static std::vector<CommandEntry> commands;
  return commands;
}

#ifndef REDOUBT_VERSION
#define REDOUBT_VERSION "0.0.0"
#endif

int main(int argc, char** argv) {
  CLI::App app("Redoubt: the native host of the game, and its tools", "redoubt");
  app.set_version_flag("--version", "redoubt " REDOUBT_VERSION);
  app.require_subcommand(1);
  app::Action run;
  auto commands = app::Commands();
  // Lower numbers are added first, which puts run (10) ahead of shot (12) and serve (40).
  std::sort(commands.begin(), commands.end(), [](auto& a, auto& b) { return a.order < b.order; });
  for (auto& command : commands) command.add(app, run);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    // The help and version exceptions derive from ParseError, so they have to be caught before it
    // to keep their own exit code.
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // A mistyped name such as rnu matches no declared subcommand and gets its own message; other
    // errors keep the library's.
    if (argc > 1 && argv[1][0] != '-' && app.get_subcommands([&](CLI::App* c) { return c->get_name() == argv[1]; }).empty())
      std::fprintf(stderr, "redoubt: unknown subcommand '%s'\n%s", argv[1], app.help().c_str());
    else
      app.exit(e);
    return 2;  // a usage error
  }
  try {
    return run ? run() : 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "redoubt: %s\n", e.what());
    return 1;
  }
}
