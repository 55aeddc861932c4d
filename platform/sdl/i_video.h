// Drawing the game: the window, and the frame of the playfield drawn into any SDL renderer.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "editions/edition.h"
#include "game/state/form.h"
#include "platform/sdl/i_font.h"

namespace graviks::platform {

inline constexpr int kClientPixelsWide = 916;
inline constexpr int kClientPixelsHigh = 615;

// One control as it shows, in whole pixels of the client area.
struct DrawItem {
  enum Kind : std::uint8_t { kShip, kAimLine, kRock, kShot, kLabel };
  Kind kind = kShip;
  // The control's box; for the aim line its start (x, y) and its end (x + w, y + h).
  int x = 0, y = 0, w = 0, h = 0;
  std::size_t label = 0;  // kLabel: its place in Form1::labels()
  std::string caption;    // kLabel
  bool operator==(const DrawItem&) const = default;
};

// Everything one picture of the window shows, back to front. Two equal frames look the same, so
// a frame equal to the one on screen needs no drawing.
struct Frame {
  int width = 0, height = 0;  // the output, in pixels
  std::vector<DrawItem> items;
  bool operator==(const Frame&) const = default;
};

// Twips to pixels: the nearest pixel, halves rounding up (15 twips to the pixel); positions and
// sizes are converted on their own, so a moving control keeps its size. Nothing for a value that
// is not finite; values far off screen are pulled in to +-2^24 pixels.
std::optional<int> toPixels(float twips);

// The frame of the form on an output of width x height pixels. Controls wholly outside the output
// are left out, so a shot that has flown off the field changes nothing on screen; so are controls
// whose place is not a finite number.
Frame frameOf(const Form1& form, int width, int height);

// Where two frames differ: rectangles inside the output that hold every pixel the two would draw
// differently, a few nearby boxes merged into one. The whole output when the frames differ in
// size or in the stacking of what they share, or when most of it changed; nothing when the two
// look the same.
std::vector<SDL_Rect> changedAreas(const Frame& before, const Frame& after);

template <typename T, void (*Destroy)(T*)>
struct SdlDeleter {
  void operator()(T* p) const { Destroy(p); }
};
using TexturePtr = std::unique_ptr<SDL_Texture, SdlDeleter<SDL_Texture, SDL_DestroyTexture>>;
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
  void draw(const Frame& frame, std::span<const SDL_Rect> areas);

 private:
  struct Caption {
    std::string text;
    TexturePtr texture;
    int w = 0, h = 0;
  };
  using SurfacePtr = std::unique_ptr<SDL_Surface, SdlDeleter<SDL_Surface, SDL_FreeSurface>>;
  struct ScaledRock {
    int w = 0, h = 0;
    TexturePtr texture;
  };

  void drawBackground();
  void drawItem(const DrawItem& item, const SDL_Rect& output);
  void drawLabel(const DrawItem& item);
  const Caption& caption(std::size_t label, const std::string& text);
  SDL_Texture* rockOfSize(int w, int h);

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
  bool ttf_ = false;  // SDL2_ttf is initialised
  FontPtr font_;
  std::string fontError_;
  std::array<Caption, std::tuple_size_v<decltype(std::declval<const Form1&>().labels())>> captions_;
};

using WindowPtr = std::unique_ptr<SDL_Window, SdlDeleter<SDL_Window, SDL_DestroyWindow>>;
using RendererPtr = std::unique_ptr<SDL_Renderer, SdlDeleter<SDL_Renderer, SDL_DestroyRenderer>>;

// The game window, hidden until the caller shows it: the edition's title, a client area of
// 916 x 615 pixels centred on the screen, a resizable frame. Null, with SDL's error, on failure.
WindowPtr createGameWindow(const Edition& edition);

}  // namespace graviks::platform
