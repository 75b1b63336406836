/*
 * Routes JSON answers to callbacks by their "cmd" text: SetCommands fixes which commands count,
 * Wait stores one callback for each, and CallBack looks it up. SetCommands must come before Wait,
 * which refuses a command not yet listed.
 */
#include "platform/NativeCommandReceiver.h"

#include <nlohmann/json.hpp>

#include "engine/Log.h"

namespace redoubt {

const std::vector<std::string>& NativeCommandReceiver::GooglePlayCommands() {
  static const std::vector<std::string> commands{"login"};
  return commands;
}

const std::vector<std::string>& NativeCommandReceiver::GooglePlayPayCommands() {
  static const std::vector<std::string> commands{"ConnectBilling", "QuerySkuDetails", "QueryPurchase", "Buy",
                                                 "Consume",        "UpdatePurchases", "OnBillingDisconnected"};
  return commands;
}

void NativeCommandReceiver::SetCommands(const std::vector<std::string>& commands) {
  commands_ = {commands.begin(), commands.end()};
  // Drops callbacks whose command left the list, so each key in waiting_ is also in commands_.
  std::erase_if(waiting_, [this](const auto& entry) { return !commands_.count(entry.first); });
}

bool NativeCommandReceiver::Wait(const std::string& cmd, Callback callback) {
  if (!commands_.count(cmd)) return false;
  if (callback) waiting_[cmd] = std::move(callback);
  else waiting_.erase(cmd);
  return true;
}

void NativeCommandReceiver::CallBack(const std::string& rst) {
  // With exceptions turned off, malformed text yields a discarded value, which the is_object()
  // test rejects along with arrays and plain numbers.
  auto doc = nlohmann::json::parse(rst, nullptr, false);
  if (!doc.is_object()) {
    engine::Log::Error("Native answer to " + name() + " is not a JSON object");
    return;
  }
  auto cmd = doc.find("cmd");
  if (cmd == doc.end() || !cmd->is_string() || !commands_.count(cmd->get<std::string>())) return;
  auto it = waiting_.find(cmd->get<std::string>());
  // A listed command with no callback ends here without a log line.
  if (it == waiting_.end()) return;
  Callback callback = it->second;  // stays set after use; a copy, since it may replace itself
  callback(rst);
}

bool NativeCommandReceiver::ReceiveNativeMessage(std::string_view method, const std::string& data) {
  if (method != "CallBack") return false;
  CallBack(data);
  return true;
}

}  // namespace redoubt
