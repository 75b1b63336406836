/*
 * Declares the engine's contribution to the Lua API: one class list naming the C++ classes and
 * enumerations scripts can reach, plus the three logging functions of `Debug`. Those functions
 * take the raw Lua state and share one helper, which turns its arguments into a single line and
 * hands it to the engine log with a level. The list carries a pointer to the exporter of each
 * class rather than exporting anything itself, so no Lua state is needed to build it. Naming a
 * class here instantiates its whole binding, which is why the full header of each one is included.
 */
#include "bind/EngineClasses.h"

#include "bind/ClassList.h"
#include "bind/ScriptLog.h"
#include "engine/Application.h"
#include "engine/anim/AnimationCurve.h"
#include "engine/anim/SkeletonComponents.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/text/Font.h"
#include "engine/text/Text.h"
#include "engine/AssetBundle.h"
#include "engine/AuthoredValues.h"
#include "engine/Camera.h"
#include "engine/SerializedAsset.h"
#include "engine/VideoPlayer.h"
#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/input/PointerEventData.h"
#include "engine/input/Collider.h"
#include "engine/input/RectTransformUtility.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/ObjectTemplate.h"
#include "engine/PlayerPrefs.h"
#include "engine/RawImage.h"
#include "engine/RectTransform.h"
#include "engine/Renderer.h"
#include "engine/RenderTexture.h"
#include "engine/Resources.h"
#include "engine/Sprite.h"
#include "engine/SpriteAtlas.h"
#include "engine/TextAsset.h"
#include "engine/Texture2D.h"
#include "engine/Transform.h"
#include "engine/WebRequest.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/Layout.h"
#include "engine/ui/MeshBuilder.h"

namespace bind {

namespace {
// Builds the line on the Lua stack above the arguments and leaves the arguments untouched. The
// count comes from the stack top, so nil arguments are logged too: `("a", nil, 3)` gives a, nil
// and 3 with tabs between.
int Write(lua_State* L, engine::LogLevel level) {
  // tostring of every argument, tab-separated, as print does.
  int n = lua_gettop(L);
  // The loop leaves 2n - 1 pieces and peaks at 2n extra slots, when the last `tostring` and its
  // argument sit on top of the earlier pieces. With n = 3 that is 4 pieces and tabs plus 2, so 6
  // of the 8 slots reserved. C functions are only guaranteed a small fixed stack, so a long
  // argument list would overrun it without this.
  luaL_checkstack(L, 2 * n + 2, "too many values to log");
  for (int i = 1; i <= n; ++i) {
    if (i > 1) lua_pushliteral(L, "\t");
    // Looked up again for each argument because the call consumes the function. Going through the
    // global honours `__tostring` and a script's own replacement of `tostring`.
    lua_getglobal(L, "tostring");
    lua_pushvalue(L, i);
    // Unprotected: an error raised by a `__tostring` goes on to the calling script, and nothing is
    // logged.
    lua_call(L, 1, 1);
  }
  // Without arguments the count below would be 2 * 0 - 1 = -1, which `lua_concat` does not accept,
  // so an empty line is logged instead.
  if (n == 0) lua_pushliteral(L, "");
  else lua_concat(L, 2 * n - 1);
  size_t len = 0;
  // Null when the value is neither string nor number, possible with one argument and a replaced
  // `tostring`, since concatenating a single value leaves it as it is. The length is then 0 and an
  // empty line is written.
  const char* s = lua_tolstring(L, -1, &len);
  // The view points into the Lua string, which stays alive because it is still on the stack.
  // Passing the length keeps text after an embedded zero byte.
  engine::Log::Write(level, std::string_view(s ? s : "", len));
  return 0;
}
}  // namespace

// Taking the state directly, rather than typed parameters, lets scripts pass any number of values
// of any type.
int Debug::Log(lua_State* L) { return Write(L, engine::LogLevel::Info); }
int Debug::LogWarning(lua_State* L) { return Write(L, engine::LogLevel::Warning); }
int Debug::LogError(lua_State* L) { return Write(L, engine::LogLevel::Error); }

// Returns the same list on every call, built on the first one.
const engine::ClassList& EngineClasses() {
  using namespace engine;
  // Order among related classes is not critical for export: `ExportClass` exports a class's bases
  // first and skips a class already exported. Dotted enumeration names nest in their class's
  // table, so that class must be exported before them. Script names need not match the C++ ones:
  // `Image::Bottom180` becomes `Image.Origin180.Bottom`, as `Image::Bottom` already belongs to the
  // vertical origin.
  static const ClassList list = ClassListOf<
      Object, GameObject, Component, Transform, RectTransform, Camera, EventSystem, RawImage, VideoPlayer, Time, Screen,
      Application, Input, PlayerPrefs, Debug, TextAsset, Texture2D, RenderTexture, Sprite, SpriteAtlas, Shader, Material, ObjectTemplate,
      AssetBundle, Resources, SerializedAsset, WebRequest, Renderer, SpriteRenderer,
      SkeletonData, TrackEntry, SkeletonAnimation, SkeletonGraphic, BoneFollower,
      Graphic, Image, Canvas, CanvasScaler, CanvasGroup, RectOffset, LayoutElement, LayoutGroup, HorizontalOrVerticalLayoutGroup,
      HorizontalLayoutGroup, VerticalLayoutGroup, GridLayoutGroup, LayoutRebuilder, Keyframe, AnimationCurve, Font, Text, MeshBuilder,
      PointerEventData, AudioClip, AudioSource, Touch, RaycastResult, RectTransformUtility,
      Selectable, Button, Toggle, ToggleGroup, Slider, Dropdown, InputField, ScrollRect, ColorBlock, OptionData,
      ButtonClickedEvent, ToggleEvent, SliderEvent, DropdownEvent, InputFieldEvent, ScrollRectEvent, Collider,
      BoxCollider, SphereCollider, RectMask2D>(
      "engine",
      {DeclareEnum<KeyCode>("KeyCode", {{"None", KeyCode::None},
                                        {"Backspace", KeyCode::Backspace},
                                        {"Return", KeyCode::Return},
                                        {"Escape", KeyCode::Escape},
                                        {"Space", KeyCode::Space},
                                        {"F12", KeyCode::F12},
                                        {"Mouse0", KeyCode::Mouse0},
                                        {"Mouse1", KeyCode::Mouse1},
                                        {"Mouse2", KeyCode::Mouse2}}),
       DeclareEnum<TouchPhase>("TouchPhase", {{"Began", TouchPhase::Began},
                                              {"Moved", TouchPhase::Moved},
                                              {"Stationary", TouchPhase::Stationary},
                                              {"Ended", TouchPhase::Ended},
                                              {"Canceled", TouchPhase::Canceled}}),
       DeclareEnum<RectTransform::Axis>("RectTransform.Axis", {{"Horizontal", RectTransform::Axis::Horizontal},
                                                              {"Vertical", RectTransform::Axis::Vertical}}),
       DeclareEnum<Image::Type>("Image.Type", {{"Simple", Image::Simple}, {"Sliced", Image::Sliced},
                                               {"Tiled", Image::Tiled}, {"Filled", Image::Filled}}),
       DeclareEnum<Image::FillMethod>("Image.FillMethod", {{"Horizontal", Image::Horizontal},
                                                           {"Vertical", Image::Vertical},
                                                           {"Radial90", Image::Radial90},
                                                           {"Radial180", Image::Radial180},
                                                           {"Radial360", Image::Radial360}}),
       DeclareEnum<Image::OriginHorizontal>("Image.OriginHorizontal", {{"Left", Image::Left}, {"Right", Image::Right}}),
       DeclareEnum<Image::OriginVertical>("Image.OriginVertical", {{"Bottom", Image::Bottom}, {"Top", Image::Top}}),
       DeclareEnum<Image::Origin90>("Image.Origin90", {{"BottomLeft", Image::BottomLeft},
                                                       {"TopLeft", Image::TopLeft},
                                                       {"TopRight", Image::TopRight},
                                                       {"BottomRight", Image::BottomRight}}),
       DeclareEnum<Image::Origin180>("Image.Origin180", {{"Bottom", Image::Bottom180},
                                                         {"Left", Image::Left180},
                                                         {"Top", Image::Top180},
                                                         {"Right", Image::Right180}}),
       DeclareEnum<Image::Origin360>("Image.Origin360", {{"Bottom", Image::Bottom360},
                                                         {"Right", Image::Right360},
                                                         {"Top", Image::Top360},
                                                         {"Left", Image::Left360}})});
  return list;
}

}  // namespace bind
