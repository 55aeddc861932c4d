// SPDX-License-Identifier: MIT
// Drawing the game with SDL: the window, and frames of the playfield painted into any SDL
// renderer.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "editions/edition.h"
#include "game/state/form.h"
#include "platform/frame.h"
#include "platform/scale.h"
#include "platform/sdl/i_font.h"

namespace graviks::platform {

inline SDL_Rect toSdl(const PixelRect& r) {
  return {r.x, r.y, r.w, r.h};
}

template <typename T, void (*Destroy)(T*)>
struct SdlDeleter {
  void operator()(T* p) const { Destroy(p); }
};
using TexturePtr = std::unique_ptr<SDL_Texture, SdlDeleter<SDL_Texture, SDL_DestroyTexture>>;
using SurfacePtr = std::unique_ptr<SDL_Surface, SdlDeleter<SDL_Surface, SDL_FreeSurface>>;
using FontPtr = std::unique_ptr<TTF_Font, SdlDeleter<TTF_Font, TTF_CloseFont>>;

// Draws frames into one renderer: a window's, or a software renderer on a surface. Keeps the two
// pictures as textures and the labels' rendered captions, re-rendering a caption only when it
// changes.
class Painter {
 public:
  // Decodes the compiled-in pictures (std::runtime_error if that fails) and opens the font. With
  // no font, or a broken one, the labels show their background only.
  Painter(SDL_Renderer* renderer, const std::optional<FontFile>& font);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // Why the labels have no text, or empty.
  const std::string& fontError() const { return fontError_; }

  // The frame of the form on this renderer's output.
  Frame frameOf(const Form1& form) const;
  // Draws the frame; the caller presents it.
  void draw(const Frame& frame);
  // Draws only the parts of the frame inside the areas and leaves the rest of the output as it
  // is; inside them the pixels are those that draw(frame) gives. The caller presents them.
  void draw(const Frame& frame, std::span<const PixelRect> areas);

 private:
  struct Caption {
    std::string text;
    TexturePtr texture;
    int w = 0, h = 0;
  };
  struct ScaledRock {
    int w = 0, h = 0;
    TexturePtr texture;
  };
  // The pixels of a circle's outline or disc, from its centre.
  struct Circle {
    Sint16 radius = 0;
    bool filled = false;
    std::vector<SDL_Point> offsets;
  };

  // Fills with the background colour the part of an area of the output that the background
  // picture leaves uncovered.
  void fillBesideBackground(const SDL_Rect& area);
  void drawBackground();
  void drawItem(const DrawItem& item, const SDL_Rect& output);
  void drawLabel(const DrawItem& item);
  void drawNotice(const DrawItem& item);
  void drawScores(const DrawItem& item);
  // The text rendered and kept in `cached`, rendered again only when it changes.
  const Caption& rendered(Caption& cached, const std::string& text);
  SDL_Texture* rockOfSize(int w, int h);
  // The circle in the item's box, as SDL2_gfx draws it.
  void drawCircle(const DrawItem& item, palette::Rgb colour, bool filled);
  // The circle's pixels, kept; nothing where SDL2_gfx is to draw it itself.
  const std::vector<SDL_Point>* circlePixels(Sint16 radius, bool filled);

  SDL_Renderer* renderer_;
  TexturePtr background_;
  int backgroundW_ = 0, backgroundH_ = 0;
  // The rock picture in the pixel format of the renderer's textures, and the sizes it has been
  // stretched to. A stretched copy drawn unscaled shows the same pixels as stretching at each
  // draw, and keeps them when a draw is clipped, which stretching through a clip does not.
  SurfacePtr rock_;
  Uint32 rockFormat_ = SDL_PIXELFORMAT_UNKNOWN;
  std::vector<ScaledRock> scaledRocks_;
  std::size_t nextEviction_ = 0;
  std::vector<Circle> circles_;    // oldest first
  std::vector<SDL_Point> points_;  // a circle's pixels where it is drawn now
  bool ttf_ = false;               // SDL2_ttf is initialised
  FontPtr font_;
  std::string fontError_;
  std::array<Caption, kLabels> captions_;
  std::vector<Caption> noticeLines_;
  std::vector<Caption> scoreTexts_;  // the scores' screen's texts, in the order drawn
};

using WindowPtr = std::unique_ptr<SDL_Window, SdlDeleter<SDL_Window, SDL_DestroyWindow>>;
using RendererPtr = std::unique_ptr<SDL_Renderer, SdlDeleter<SDL_Renderer, SDL_DestroyRenderer>>;

// The longest side of a window the game draws into, in device pixels: its pixels then take at
// most 256 MiB. A window manager is asked never to make the window larger; in a larger one,
// which a window system may still grant, nothing is drawn until it is smaller again.
inline constexpr int kLargestWindowSide = 8192;

// The game window, hidden until the caller shows it: the edition's title and the game's icon, a
// client area of 916 x 615 pixels centred on the screen, a resizable frame of at most
// kLargestWindowSide a side. Null, with SDL's error, on failure; std::runtime_error if the icon
// cannot be decoded.
WindowPtr createGameWindow(const Edition& edition);

// Gives the hidden game window a client area of 916 x 615 game pixels at the scale, centred on
// the screen.
void scaleGameWindow(SDL_Window* window, int scale);

// The window's pixels at the desktop's integer scale. At scale 1 the renderer draws straight into
// the window. Above it the renderer draws into a canvas of game pixels, and each pixel goes to
// the window as a scale x scale square, nearest-neighbour, so that everything is larger and
// still sharp. Full screen, the canvas keeps the field the window had, and the field fills the
// screen's height or width as a Letterbox (platform/scale.h) shows it, black bars beside it.
class WindowOutput {
 public:
  // The renderer is the window's software renderer. std::runtime_error if there is no canvas.
  WindowOutput(SDL_Window* window, SDL_Renderer* renderer, int scale);
  WindowOutput(const WindowOutput&) = delete;
  WindowOutput& operator=(const WindowOutput&) = delete;

  int scale() const { return scale_; }
  // The window's client area in game pixels, the field that full screen shows.
  PixelRect field() const;
  // Full screen from the next fit() on, showing `field`; nothing: the window's own pixels again.
  void fillScreen(std::optional<PixelRect> field);
  bool fillsScreen() const { return field_.has_value(); }
  // The twips of the game pixel a device pixel of the window shows; nothing in full screen's
  // bars, which are no part of the field.
  std::optional<std::pair<float, float>> twipsOf(int x, int y) const;
  // Gives the canvas the window's size in game pixels, or full screen the field; true when it
  // changed, and the next frame must then be drawn whole.
  bool fit();
  // Whether the window, as fit() last found it, is small enough to draw into.
  bool drawable() const { return drawable_; }
  // Shows all that was drawn since.
  void present();
  // Shows the areas (game pixels) drawn since; the rest of the window keeps what it shows.
  void present(std::span<const PixelRect> areas);

 private:
  // A canvas of w x h game pixels, the renderer's target.
  bool makeCanvas(int w, int h);
  // Copies the areas of the canvas to the window; the device pixels they cover.
  std::vector<SDL_Rect> copyOut(std::span<const PixelRect> areas);
  // Full screen: stretches the areas of the canvas onto the window as the letterbox maps them,
  // and with `whole` paints the bars; the device pixels they cover.
  std::vector<SDL_Rect> stretchOut(std::span<const PixelRect> areas, bool whole);

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  int scale_;
  bool drawable_ = true;
  TexturePtr canvas_;  // none at scale 1 in a window
  int canvasW_ = 0, canvasH_ = 0;
  std::optional<PixelRect> field_;      // full screen: the field shown
  std::optional<Letterbox> letterbox_;  // full screen, as fit() last found the window
  int outputW_ = 0, outputH_ = 0;       // the window's size the letterbox was made for
  std::vector<int> columns_;            // the game column of each device column of the field
  std::vector<Uint8> pixels_;           // an area of the canvas, read to be stretched
};

}  // namespace graviks::platform
