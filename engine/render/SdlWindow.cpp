/*
 * Opens an SDL window with a GLES 3.0 context and turns SDL's event queue into calls on the
 * engine's input and screen size. The constructor brings up video, window and context in that
 * order, and the destructor takes them down in reverse. SyncSize keeps the drawable's height in
 * height_, which PumpEvents uses to turn y over, so a resize must be handled before the positions
 * that follow it.
 */
#include "engine/render/SdlWindow.h"

#include <SDL.h>

#include <stdexcept>

#include "engine/Application.h"

namespace engine::render {
namespace {

[[noreturn]] void WindowFail(const char* step) { throw std::runtime_error(std::string("window: ") + step + ": " + SDL_GetError()); }

// Keys without an entry give KeyCode::None, which PumpEvents drops; letters and digits typed as
// text come through SDL_TEXTINPUT instead.
KeyCode KeyOf(SDL_Keycode key) {
  switch (key) {
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_DELETE: return KeyCode::Delete;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_HOME: return KeyCode::Home;
    case SDLK_END: return KeyCode::End;
    case SDLK_RETURN: case SDLK_KP_ENTER: return KeyCode::Return;
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_F12: return KeyCode::F12;
    default: return KeyCode::None;
  }
}

// SDL numbers the middle button 2 and the right one 3, while the engine has right 1 and middle 2,
// so subtracting one would swap them. Other buttons give -1 and are not fed.
int ButtonOf(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

}  // namespace

SdlWindow::SdlWindow(const std::string& title, int width, int height) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) WindowFail("SDL_InitSubSystem");
  // The GL attributes only affect windows and contexts created after them, so they must be set
  // before SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches arrive as touches only
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  // A constructor that throws gets no destructor call, so each failure from here on undoes the
  // earlier steps by hand.
  if (!window_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    WindowFail("SDL_CreateWindow");
  }
  context_ = SDL_GL_CreateContext(static_cast<SDL_Window*>(window_));
  if (!context_) {
    SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    WindowFail("SDL_GL_CreateContext");
  }
  SDL_GL_SetSwapInterval(0);  // the frame loop paces itself
  PinDriver();
  SyncSize();
}

SdlWindow::~SdlWindow() {
  // The context goes before its window, and both before the video subsystem they live in.
  SDL_GL_DeleteContext(context_);
  SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlWindow::MakeCurrent() {
  if (SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), context_) != 0) WindowFail("SDL_GL_MakeCurrent");
}

void SdlWindow::Present() { SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_)); }

std::string SdlWindow::driver() const {
  // SDL returns null while no video driver is initialised, and a std::string must not be built
  // from null.
  const char* name = SDL_GetCurrentVideoDriver();
  return name ? name : "";
}

void SdlWindow::SyncSize() {
  int w = 0, h = 0;
  // Asks for the drawable's size in pixels, which on a high-density display can be larger than the
  // size the window was created with.
  SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h);
  height_ = h;
  Screen::SetSize(w, h);
}

bool SdlWindow::PumpEvents(Input& input) {
  bool open = true;
  // The top row 0 becomes height - 1 and the bottom row becomes 0: with a height of 720, y 0 gives
  // 719 and y 719 gives 0.
  auto flip = [this](float y) { return static_cast<float>(height_) - 1 - y; };
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      // Closing does not stop the loop: the remaining events are still fed, and false is returned
      // after the queue is empty.
      case SDL_QUIT: open = false; break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) SyncSize();
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
        break;
      case SDL_MOUSEMOTION:
        input.FeedMouse({static_cast<float>(e.motion.x), flip(static_cast<float>(e.motion.y))});
        break;
      case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP:
        // The position is fed before the button, so the press or release lands where it happened
        // even without a motion event first.
        input.FeedMouse({static_cast<float>(e.button.x), flip(static_cast<float>(e.button.y))});
        if (int b = ButtonOf(e.button.button); b >= 0) input.FeedMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
        break;
      case SDL_KEYDOWN: case SDL_KEYUP:
        // Auto-repeat arrives as further key-down events; dropping them leaves one press for each
        // time a key is held.
        if (KeyCode k = KeyOf(e.key.keysym.sym); k != KeyCode::None && !e.key.repeat) input.FeedKey(k, e.type == SDL_KEYDOWN);
        break;
      case SDL_TEXTINPUT: input.FeedText(e.text.text); break;
      case SDL_FINGERDOWN: case SDL_FINGERMOTION: case SDL_FINGERUP: {
        // Finger positions are fractions of the window.
        Vector2 at{e.tfinger.x * static_cast<float>(Screen::width()), flip(e.tfinger.y * static_cast<float>(height_))};
        TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                           : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                    : TouchPhase::Moved;
        input.FeedTouch(static_cast<int>(e.tfinger.fingerId), phase, at);
        break;
      }
      default: break;
    }
  }
  return open;
}

}  // namespace engine::render
