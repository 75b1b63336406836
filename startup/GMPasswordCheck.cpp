#include "startup/GMPasswordCheck.h"

#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/Settings.h"
#include "resources/MiniSQL.h"
#include "resources/PasswordHash.h"

namespace redoubt {

bool GMPasswordCheck::Unlocked() {
  const auto& platform = engine::Application::platform();
  if (platform != "android" && platform != "ios") return true;
  const MiniSQL::Table table = MiniSQL::GetTable(kTable);
  auto it = table->find("is_check");
  return it != table->end() && it->is_string() && it->get<std::string>() == "true";
}

void GMPasswordCheck::CheckPassword(std::function<void()> callback) {
  if (Unlocked()) {
    shown_ = false;
    if (callback) callback();
    return;
  }
  callback_ = std::move(callback);
  shown_ = true;
}

void GMPasswordCheck::SetInputText(std::string text) {
  inputText_ = std::move(text);
  if (!shown_ || !PasswordMatchesHash(inputText_, engine::Settings::Current().Text("gm_password_hash"))) return;
  shown_ = false;
  inputText_.clear();
  const MiniSQL::Table table = MiniSQL::GetTable(kTable);
  (*table)["is_check"] = "true";
  MiniSQL::SaveTable(table);
  if (auto callback = std::exchange(callback_, nullptr)) callback();
}

void GMPasswordCheck::Close() {
  shown_ = false;
  callback_ = nullptr;
}

}  // namespace redoubt
