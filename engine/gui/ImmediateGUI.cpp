#include "engine/gui/ImmediateGUI.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <exception>

#include "engine/Application.h"
#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Texture2D.h"

namespace engine::gui {
namespace {

// ImGui's named keys as the engine's key codes (the codes index ImGui's key table).
struct KeyPair {
  ImGuiKey_ imgui;
  KeyCode key;
};
constexpr KeyPair kKeys[] = {
    {ImGuiKey_Tab, KeyCode::Tab},          {ImGuiKey_LeftArrow, KeyCode::LeftArrow},
    {ImGuiKey_RightArrow, KeyCode::RightArrow}, {ImGuiKey_UpArrow, KeyCode::UpArrow},
    {ImGuiKey_DownArrow, KeyCode::DownArrow},   {ImGuiKey_Home, KeyCode::Home},
    {ImGuiKey_End, KeyCode::End},          {ImGuiKey_Delete, KeyCode::Delete},
    {ImGuiKey_Backspace, KeyCode::Backspace},   {ImGuiKey_Space, KeyCode::Space},
    {ImGuiKey_Enter, KeyCode::Return},     {ImGuiKey_Escape, KeyCode::Escape},
};

// Makes `context` current for a scope and puts back whatever was current before.
class CurrentContext {
 public:
  explicit CurrentContext(ImGuiContext* context) : previous_(ImGui::GetCurrentContext()) { ImGui::SetCurrentContext(context); }
  ~CurrentContext() { ImGui::SetCurrentContext(previous_); }
  CurrentContext(const CurrentContext&) = delete;
  CurrentContext& operator=(const CurrentContext&) = delete;

 private:
  ImGuiContext* previous_;
};

}  // namespace

ImmediateGUI::ImmediateGUI() : context_(ImGui::CreateContext()) {
  CurrentContext current(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no window layout file next to the game
  io.LogFilename = nullptr;
  io.BackendPlatformName = "redoubt-engine";
  io.BackendRendererName = "redoubt-render";
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  for (const KeyPair& k : kKeys) io.KeyMap[k.imgui] = static_cast<int>(k.key);

  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  fontTexture_ = Texture2D::Create(width, height);
  // ImGui's rows go top first and its v counts from the top; kept as they are, row r is sampled at
  // v = r / height either way, so the atlas needs no flip.
  std::memcpy(fontTexture_->mutablePixels().data(), pixels, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  fontTexture_->Apply();
  io.Fonts->SetTexID(fontTexture_.get());
  io.Fonts->ClearTexData();  // the texture holds the pixels now

  Engine::Current().AddCanvasRebuildHook([this] { RunFrame(); });
}

ImmediateGUI::~ImmediateGUI() { ImGui::DestroyContext(context_); }

ImmediateGUI& ImmediateGUI::Current() { return PerEngine<ImmediateGUI>(); }

ImmediateGUI* ImmediateGUI::Find() {
  Engine* engine = Engine::TryCurrent();
  return engine ? engine->FindSlot<ImmediateGUI>() : nullptr;
}

void ImmediateGUI::Add(Component* component, IGUIDrawer* gui) {
  for (const Drawer& d : drawers_)
    if (d.component.get() == component) return;
  drawers_.push_back({component, gui});
}

void ImmediateGUI::Detach(const Component* drawer) {
  if (ImmediateGUI* self = Find())
    std::erase_if(self->drawers_, [drawer](const Drawer& d) { return !d.component || d.component.get() == drawer; });
}

void ImmediateGUI::FeedInput() {
  ImGuiIO& io = ImGui::GetIO();
  const Input& input = Engine::Current().input();
  const float height = io.DisplaySize.y;
  // The engine counts rows from the bottom (the window path turned SDL's row r into height - 1 - r).
  const Vector2 mouse = input.mousePosition();
  io.MousePos = ImVec2(mouse.x, height - 1 - mouse.y);
  for (int b = 0; b < Input::kMouseButtons; ++b) {
    // A press that began and ended between two frames still counts as one frame held.
    const bool pressed = input.GetMouseButtonDown(b);
    io.MouseDown[b] = input.GetMouseButton(b) || (pressed && !releaseMouse_[b]);
    releaseMouse_[b] = pressed && !input.GetMouseButton(b);
  }
  for (const KeyPair& k : kKeys) io.KeysDown[static_cast<int>(k.key)] = input.GetKey(k.key) || input.GetKeyDown(k.key);
  if (!input.inputString().empty()) io.AddInputCharactersUTF8(input.inputString().c_str());
}

// The bounds of the vertices a drawer added to the screen window's list: where it drew.
void ImmediateGUI::NoteDrawn(const ImDrawList* list, int firstVertex) {
  if (list->VtxBuffer.Size <= firstVertex) return;
  Area area{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (int i = firstVertex; i < list->VtxBuffer.Size; ++i) {
    const ImVec2 p = list->VtxBuffer[i].pos;
    area = {std::min(area.x0, p.x), std::min(area.y0, p.y), std::max(area.x1, p.x), std::max(area.y1, p.y)};
  }
  taken_.push_back(area);
}

bool ImmediateGUI::TakesPointerAt(Vector2 position) {
  const ImmediateGUI* self = Find();
  if (!self) return false;
  const float x = position.x, y = self->height_ - 1 - position.y;
  return std::any_of(self->taken_.begin(), self->taken_.end(),
                     [&](const Area& a) { return x >= a.x0 && x < a.x1 && y >= a.y0 && y < a.y1; });
}

void ImmediateGUI::RunFrame() {
  drawData_ = nullptr;
  taken_.clear();
  std::erase_if(drawers_, [](const Drawer& d) { return !d.component; });
  if (drawers_.empty()) return;

  CurrentContext current(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(std::max(Screen::width(), 1)), static_cast<float>(std::max(Screen::height(), 1)));
  height_ = io.DisplaySize.y;
  io.DeltaTime = static_cast<float>(std::max(Engine::Current().time().unscaledDeltaTime, 1e-4));
  FeedInput();

  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  constexpr ImGuiWindowFlags kScreen = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_NoBringToFrontOnFocus;
  ImGui::Begin("##screen", nullptr, kScreen);
  // A drawer's OnGUI may run code that attaches or detaches others: walk a copy.
  const std::vector<Drawer> drawers = drawers_;
  for (const Drawer& d : drawers) {
    Component* component = d.component.get();
    if (!component || !component->isActiveAndEnabled()) continue;
    ImGui::PushID(component);
    const ImDrawList* list = ImGui::GetWindowDrawList();
    const int firstVertex = list->VtxBuffer.Size;
    try {
      d.gui->OnGUI();
    } catch (const std::exception& e) {
      Log::Error(std::string("GUI: ") + e.what(), component->name());
    }
    NoteDrawn(list, firstVertex);
    ImGui::PopID();
  }
  ImGui::End();
  ImGui::Render();
  drawData_ = ImGui::GetDrawData();
}

}  // namespace engine::gui
