// A running engine with a Lua server that knows the probe classes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bind/LuaServer.h"
#include "engine/Log.h"
#include "tests/bind/Probes.h"
#include "tests/testkit/TestKit.h"

class BindTest : public ::testing::Test {
 protected:
  BindTest() {
    probes::InstallProbes();
    lua = std::make_unique<bind::LuaServer>();
    lua->Init();
  }
  ~BindTest() override {
    lua.reset();
    bind::ClearScriptLoader();
  }

  // Runs code that must succeed (its asserts included).
  void Ok(const std::string& code) { EXPECT_TRUE(lua->RunString(code, "=test")) << lua->lastError(); }
  // Runs code that must fail; returns the error text.
  std::string Fails(const std::string& code) {
    EXPECT_FALSE(lua->RunString(code, "=test")) << "no error from: " << code;
    return lua->lastError();
  }

  testkit::TestEngine engine;
  engine::LogCapture log;  // keeps expected error lines off the output; tests assert them
  std::unique_ptr<bind::LuaServer> lua;
};
