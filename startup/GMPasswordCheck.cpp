/*
 * Puts a password prompt in front of a callback and records a success in a MiniSQL table.
 * CheckPassword runs the callback at once when unlocked; otherwise it stores it and shows the
 * prompt. OnGUI hands each edit to SetInputText, which runs the stored callback when the password
 * matches, while Close drops it.
 */
#include "startup/GMPasswordCheck.h"

#include <imgui.h>
#include <imgui_stdlib.h>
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
  // Only the string "true", as SetInputText stores it, counts; a JSON boolean does not.
  return it != table->end() && it->is_string() && it->get<std::string>() == "true";
}

void GMPasswordCheck::CheckPassword(std::function<void()> callback) {
  if (Unlocked()) {
    shown_ = false;
    if (callback) callback();
    return;
  }
  callback_ = std::move(callback);
  // A call while the prompt is open replaces the callback but keeps the same field and its editing
  // state.
  if (!shown_) ++showing_;
  shown_ = true;
}

void GMPasswordCheck::SetInputText(std::string text) {
  inputText_ = std::move(text);
  // The length is tested first, so a partly typed password is never compared with the hash.
  if (!shown_ || inputText_.size() != kPasswordLength ||
      !PasswordMatchesHash(inputText_, engine::Settings::Current().Text("gm_password_hash")))
    return;
  shown_ = false;
  inputText_.clear();
  const MiniSQL::Table table = MiniSQL::GetTable(kTable);
  (*table)["is_check"] = "true";
  MiniSQL::SaveTable(table);
  // `callback_` is emptied before the call, so a callback that calls CheckPassword again keeps the
  // one it stores.
  if (auto callback = std::exchange(callback_, nullptr)) callback();
}

void GMPasswordCheck::Close() {
  shown_ = false;
  callback_ = nullptr;
}

void GMPasswordCheck::OnEnable() { engine::gui::ImmediateGUI::Attach(this); }

void GMPasswordCheck::OnDisable() { engine::gui::ImmediateGUI::Detach(this); }

void GMPasswordCheck::OnGUI() {
  if (!shown_) return;
  ImGui::Dummy(ImVec2(0, kSpace));
  ImGui::TextUnformatted("Enter Your Password");
  // The field's height comes from its padding around one line of text.
  const ImGuiStyle& style = ImGui::GetStyle();
  // Half the height left over goes above the text and half below: a 40-pixel field with a 20-pixel
  // font gets 10 each.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(style.FramePadding.x, (kFieldHeight - ImGui::GetFontSize()) / 2));
  ImGui::SetNextItemWidth(kFieldWidth);
  std::string text = inputText_;
  // A field of its own per showing: the GUI forgets the last one's editing state (its text included).
  ImGui::PushID(showing_);
  const bool changed = ImGui::InputText("##gm_password", &text, ImGuiInputTextFlags_Password);
  ImGui::PopID();
  ImGui::PopStyleVar();
  if (changed) SetInputText(std::move(text));
  // Tested again because SetInputText may just have closed the prompt.
  if (shown_ && ImGui::Button("Close")) Close();
}

}  // namespace redoubt
