// SPDX-License-Identifier: MIT
#include "platform/sdl/i_box.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/sdl/i_desktop.h"

namespace graviks::platform {
namespace {

// Sizes at scale 1. The constructor multiplies each by the desktop's scale.
constexpr int kFontPixels = 13;
constexpr int kMargin = 16;       // around the prompt, and between it and the button
constexpr int kWrapPixels = 600;  // longer prompts go on over several lines
constexpr int kButtonWide = 88, kButtonHigh = 26;
constexpr SDL_Color kFace{240, 240, 240, SDL_ALPHA_OPAQUE};
constexpr SDL_Color kText{0, 0, 0, SDL_ALPHA_OPAQUE};
constexpr SDL_Color kButtonEdge{112, 112, 112, SDL_ALPHA_OPAQUE};
constexpr SDL_Color kButtonFace{225, 225, 225, SDL_ALPHA_OPAQUE};

// Builds the "what: why" message that the constructor throws as std::runtime_error.
[[noreturn]] void cannot(const char* what, const char* why) {
  throw std::runtime_error(std::string(what) + ": " + why);
}

// Enter on the main keyboard and on the keypad, the second return key, Escape and Space.
bool closingKey(SDL_Keycode key) {
  return key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_RETURN2 || key == SDLK_ESCAPE ||
         key == SDLK_SPACE;
}

void setColour(SDL_Renderer* renderer, SDL_Color c) {
  SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
}

}  // namespace

// The button's edge is `scale` pixels thick, so it keeps its look when laid out larger.
MessageBox::MessageBox(SDL_Window* owner, int scale, std::string_view title,
                       std::string_view prompt, const std::optional<FontFile>& font)
    : edge_(scale) {
  if (!font) cannot("no font", "fontconfig found none");
  if (TTF_Init() != 0) cannot("no font", TTF_GetError());
  // Records the successful TTF_Init so that the destructor balances it with one TTF_Quit.
  ttf_ = true;
  // Laid out afresh at the scale rather than magnified, so that the text stays sharp.
  const int margin = kMargin * scale, buttonWide = kButtonWide * scale;
  const int buttonHigh = kButtonHigh * scale;
  // The font's size is in pixels at the scale: 13 at scale 1, 26 at scale 2.
  const FontPtr face(TTF_OpenFontIndex(font->path.c_str(), kFontPixels * scale, font->index));
  if (!face) cannot("no font", TTF_GetError());
  const std::string text(prompt);
  // An empty prompt is drawn as a single space so there is text to render. Lines longer than 600
  // pixels times the scale wrap.
  const SurfacePtr textPixels(
      TTF_RenderUTF8_Blended_Wrapped(face.get(), text.empty() ? " " : text.c_str(), kText,
                                     static_cast<Uint32>(kWrapPixels * scale)));
  const SurfacePtr okPixels(TTF_RenderUTF8_Blended(face.get(), "OK", kText));
  if (!textPixels || !okPixels) cannot("cannot draw the text", TTF_GetError());

  // Three margins stack vertically: above the text, between the text and the button, and below the
  // button. At scale 1 with a 300×15 text: width max(300, 88) + 32 = 332, height 15 + 26 + 48 =
  // 89.
  const int width = std::max(textPixels->w, buttonWide) + 2 * margin;
  const int height = textPixels->h + buttonHigh + 3 * margin;
  int ox = 0, oy = 0, ow = 0, oh = 0;
  SDL_GetWindowPosition(owner, &ox, &oy);
  SDL_GetWindowSize(owner, &ow, &oh);
  const std::string name(title);
  // Centred over the owner's client area. The window is created hidden because makeDialogOf must
  // type it before it is first shown.
  window_.reset(SDL_CreateWindow(name.c_str(), ox + (ow - width) / 2, oy + (oh - height) / 2, width,
                                 height, SDL_WINDOW_HIDDEN | SDL_WINDOW_SKIP_TASKBAR));
  if (!window_) cannot("no window", SDL_GetError());
  id_ = SDL_GetWindowID(window_.get());
  renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
  if (!renderer_) cannot("no renderer", SDL_GetError());
  // The textures copy the rendered surfaces. The surfaces themselves are freed when the
  // constructor returns.
  text_.reset(SDL_CreateTextureFromSurface(renderer_.get(), textPixels.get()));
  ok_.reset(SDL_CreateTextureFromSurface(renderer_.get(), okPixels.get()));
  if (!text_ || !ok_) cannot("cannot draw the text", SDL_GetError());
  textBox_ = {margin, margin, textPixels->w, textPixels->h};
  // The button is centred across the width, one margin above the bottom edge.
  button_ = {(width - buttonWide) / 2, height - margin - buttonHigh, buttonWide, buttonHigh};
  // The OK label is centred inside the button.
  okBox_ = {button_.x + (buttonWide - okPixels->w) / 2, button_.y + (buttonHigh - okPixels->h) / 2,
            okPixels->w, okPixels->h};

  // Modal: the window manager keeps it above the game window and the game window's input away.
  makeDialogOf(window_.get(), owner);
  // The box is drawn once at once. Later redraws come from the EXPOSED and SHOWN window events in
  // take().
  SDL_ShowWindow(window_.get());
  SDL_RaiseWindow(window_.get());
  draw();
}

// The textures go before their renderer, the renderer before its window, and all of them before
// TTF_Quit.
MessageBox::~MessageBox() {
  ok_.reset();
  text_.reset();
  renderer_.reset();
  window_.reset();
  if (ttf_) TTF_Quit();
}

// A true return tells the caller the event is consumed. Keys and text input are taken whatever
// window they are in, so the game hears no typing while the box is open.
bool MessageBox::take(const SDL_Event& e) {
  switch (e.type) {
    // A key closes the box when it is let go, and only if it was pressed while the box was open.
    case SDL_KEYDOWN:
      // Repeats are ignored. Any fresh press that does not close the box clears the one held: with
      // Escape down, then A down, releasing Escape does nothing.
      if (e.key.repeat == 0) pressedKey_ = closingKey(e.key.keysym.sym) ? e.key.keysym.sym : 0;
      return true;
    case SDL_KEYUP:
      // A key already down when the box opened has no recorded press, so its release does not
      // close the box.
      if (pressedKey_ != 0 && e.key.keysym.sym == pressedKey_) closed_ = true;
      return true;
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
      return true;
    case SDL_WINDOWEVENT:
      // Window events of other windows are left to the game.
      if (e.window.windowID != id_) return false;
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN) {
        draw();
      }
      return true;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.windowID != id_) return false;
      // Any left press off the button clears the earlier one.
      if (e.button.button == SDL_BUTTON_LEFT) pressedOnButton_ = onButton(e.button.x, e.button.y);
      return true;
    case SDL_MOUSEBUTTONUP:
      if (e.button.windowID != id_) return false;
      // A click is a press and a release both on the button, as on any push button.
      if (e.button.button == SDL_BUTTON_LEFT && pressedOnButton_ &&
          onButton(e.button.x, e.button.y)) {
        closed_ = true;
      }
      return true;
    case SDL_MOUSEMOTION:
      // Motion counts as the box's only when it is over the box's window.
      return e.motion.windowID == id_;
    default:
      return false;
  }
}

// SDL_PointInRect includes the rectangle's left and top edges and excludes its right and bottom
// ones.
bool MessageBox::onButton(int x, int y) const {
  const SDL_Point p{x, y};
  return SDL_PointInRect(&p, &button_) == SDL_TRUE;
}

void MessageBox::draw() {
  SDL_Renderer* r = renderer_.get();
  setColour(r, kFace);
  SDL_RenderClear(r);
  SDL_RenderCopy(r, text_.get(), nullptr, &textBox_);
  setColour(r, kButtonEdge);
  SDL_RenderFillRect(r, &button_);
  // The button is the edge colour filled whole, then the face inset by edge_ on each side: at
  // scale 2, 176×52 becomes 172×48.
  const SDL_Rect face{button_.x + edge_, button_.y + edge_, button_.w - 2 * edge_,
                      button_.h - 2 * edge_};
  setColour(r, kButtonFace);
  SDL_RenderFillRect(r, &face);
  SDL_RenderCopy(r, ok_.get(), nullptr, &okBox_);
  SDL_RenderPresent(r);
}

}  // namespace graviks::platform
