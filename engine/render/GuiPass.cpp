// The immediate-mode GUI's draw data on the screen: ImGui's indexed lists become the renderer's
// triangle lists ("UI/Default": texture times vertex colour, straight alpha), y turned to count from
// the bottom, one scissor rectangle per command. The font atlas is an engine texture, so it goes up
// once, on its first draw, like every other picture.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "engine/gui/ImmediateGUI.h"
#include "engine/render/Renderer.h"

namespace engine::render {

void Renderer::DrawGUI() {
  const gui::ImmediateGUI* gui = gui::ImmediateGUI::Find();
  const ImDrawData* data = gui ? gui->drawData() : nullptr;
  if (!data || data->TotalIdxCount == 0) return;
  Begin(nullptr);
  const float top = data->DisplayPos.y + data->DisplaySize.y;  // ImGui's y of the bottom row's lower edge
  const float left = data->DisplayPos.x;
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList& list = *data->CmdLists[n];
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      if (cmd.UserCallback) {
        if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(&list, &cmd);
        continue;
      }
      const int x0 = static_cast<int>(std::floor(cmd.ClipRect.x - left));
      const int x1 = static_cast<int>(std::ceil(cmd.ClipRect.z - left));
      const int y0 = static_cast<int>(std::floor(top - cmd.ClipRect.w));
      const int y1 = static_cast<int>(std::ceil(top - cmd.ClipRect.y));
      if (x1 <= x0 || y1 <= y0 || cmd.ElemCount == 0) continue;
      expanded_.clear();
      const unsigned end = std::min<unsigned>(cmd.IdxOffset + cmd.ElemCount, static_cast<unsigned>(list.IdxBuffer.Size));
      for (unsigned i = cmd.IdxOffset; i < end; ++i) {
        const unsigned index = cmd.VtxOffset + list.IdxBuffer[static_cast<int>(i)];
        if (index >= static_cast<unsigned>(list.VtxBuffer.Size)) continue;
        const ImDrawVert& v = list.VtxBuffer[static_cast<int>(index)];
        const Color32 color{static_cast<uint8_t>(v.col >> IM_COL32_R_SHIFT), static_cast<uint8_t>(v.col >> IM_COL32_G_SHIFT),
                            static_cast<uint8_t>(v.col >> IM_COL32_B_SHIFT), static_cast<uint8_t>(v.col >> IM_COL32_A_SHIFT)};
        expanded_.push_back({v.pos.x - left, top - v.pos.y, 0, color, v.uv.x, v.uv.y, 0, 0});
      }
      expanded_.resize(expanded_.size() / 3 * 3);
      Draw({.texture = static_cast<const Texture2D*>(cmd.TextureId),
            .vertices = expanded_,
            .clip = ClipRect{x0, y0, x1 - x0, y1 - y0}});
    }
  }
}

}  // namespace engine::render
