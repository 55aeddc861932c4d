/*
 * Turns the game's form into pixel draw items and paints them with SDL. frameOf converts each
 * control's twips to pixels, drops items that are not finite or lie wholly off the output, and
 * lists the rest back to front. Painter::draw clears to the background colour, copies the
 * background picture at its own size, then draws each item by its kind. Painter owns the pictures
 * loaded when it is built, the font, and a cache of rendered captions per label, which caption()
 * refreshes only when a label's text changes.
 */
#include "platform/i_video.h"

#include <SDL2_gfxPrimitives.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <stdexcept>

#include "assets/assets.h"

namespace graviks::platform {
namespace {

struct Rgb {
  Uint8 r, g, b;
};

constexpr Rgb kBackground{1, 0, 66};
constexpr Rgb kShipColour{128, 128, 255};  // the ship's outline and the aim line
constexpr Rgb kShotColour{255, 0, 0};
constexpr Rgb kWindowText{0, 0, 0};  // the shots' outline
constexpr Rgb kButtonFace{240, 240, 240};
constexpr Rgb kButtonText{0, 0, 0};

// The clamp for pixel coordinates is 2^24. Two such values added, as in x + w or a centre, stay
// well inside int.
constexpr double kFarPixels = 1 << 24;

void setColour(SDL_Renderer* renderer, Rgb c) {
  // Blending is off, so the opaque colour replaces pixels rather than mixing with them.
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, SDL_ALPHA_OPAQUE);
}

TexturePtr loadPicture(SDL_Renderer* renderer, std::span<const unsigned char> jpeg, int* w,
                       int* h) {
  // A null rwops falls through to the decode error. The 1 passed to IMG_Load_RW hands it the rwops
  // to close.
  SDL_RWops* data = SDL_RWFromConstMem(jpeg.data(), static_cast<int>(jpeg.size()));
  using SurfacePtr = std::unique_ptr<SDL_Surface, SdlDeleter<SDL_Surface, SDL_FreeSurface>>;
  const SurfacePtr surface(data ? IMG_Load_RW(data, 1) : nullptr);
  if (!surface) throw std::runtime_error(std::string("cannot decode a picture: ") + IMG_GetError());
  TexturePtr texture(SDL_CreateTextureFromSurface(renderer, surface.get()));
  if (!texture) throw std::runtime_error(std::string("cannot load a picture: ") + SDL_GetError());
  // The sizes come from the decoded surface, so draw() copies the background at the picture's own
  // size.
  if (w != nullptr) *w = surface->w;
  if (h != nullptr) *h = surface->h;
  return texture;
}

// A box in pixels, or nothing when a coordinate is not finite.
std::optional<DrawItem> boxItem(DrawItem::Kind kind, const Box& box) {
  const std::optional<int> x = toPixels(box.left), y = toPixels(box.top);
  const std::optional<int> w = toPixels(box.width), h = toPixels(box.height);
  if (!x || !y || !w || !h) return std::nullopt;
  return DrawItem{kind, *x, *y, *w, *h, 0, {}};
}

bool onOutput(const DrawItem& item, int width, int height) {
  if (item.kind == DrawItem::kAimLine) {
    // The aim line's w and h are the offset to its far end and may be negative, so its extent is
    // taken with min and max. Boxes must instead have a positive size and overlap the output.
    const int x2 = item.x + item.w, y2 = item.y + item.h;
    return std::min(item.x, x2) < width && std::max(item.x, x2) >= 0 &&
           std::min(item.y, y2) < height && std::max(item.y, y2) >= 0;
  }
  return item.w > 0 && item.h > 0 && item.x < width && item.x + item.w > 0 && item.y < height &&
         item.y + item.h > 0;
}

// A circle in its bounding box, as SDL2_gfx takes it; false when it is too big for SDL2_gfx's
// 16-bit coordinates, which no control of the game ever is.
bool circleIn(const DrawItem& item, Sint16* x, Sint16* y, Sint16* radius) {
  constexpr int kMin = std::numeric_limits<Sint16>::min();
  constexpr int kMax = std::numeric_limits<Sint16>::max();
  // Example: x=10, w=21, h≥21 gives a centre x of 20 and a radius of 10. A box 20 wide gives a
  // radius of 9, so the circle stays inside the box.
  const int cx = item.x + item.w / 2, cy = item.y + item.h / 2;
  const int r = (std::min(item.w, item.h) - 1) / 2;
  if (cx < kMin || cx > kMax || cy < kMin || cy > kMax || r > kMax) return false;
  *x = static_cast<Sint16>(cx);
  *y = static_cast<Sint16>(cy);
  *radius = static_cast<Sint16>(r);
  return true;
}

}  // namespace

std::optional<int> toPixels(float twips) {
  // Rounds half up by adding 0.5 and flooring: 2.5 pixels becomes 3, and -2.5 becomes -2. NaN or
  // infinity gives nothing, and large finite values are clamped to ±2^24.
  const double pixels = std::floor(static_cast<double>(twips) / kTwipsPerPixel + 0.5);
  if (!std::isfinite(pixels)) return std::nullopt;
  return static_cast<int>(std::clamp(pixels, -kFarPixels, kFarPixels));
}

Frame frameOf(const Form1& form, int width, int height) {
  Frame frame{width, height, {}};
  // Empty items and items off the output are dropped, so frame.items keeps only what is drawn, in
  // painting order.
  const auto add = [&](std::optional<DrawItem> item) {
    if (item && onOutput(*item, width, height)) frame.items.push_back(std::move(*item));
  };
  const auto addRock = [&](const Picture& rock) {
    if (rock.visible) add(boxItem(DrawItem::kRock, rock));
  };

  // The order of adds is the painting order: ship, aim line, first rock, shots, the other rocks,
  // then labels on top.
  add(boxItem(DrawItem::kShip, form.Shape1));
  const Line& line = form.Line1;
  const std::optional<int> x1 = toPixels(line.x1), y1 = toPixels(line.y1);
  const std::optional<int> x2 = toPixels(line.x2), y2 = toPixels(line.y2);
  if (x1 && y1 && x2 && y2) {
    // The aim line is kept as its start point plus the offset to its end, which onOutput and draw
    // expect.
    add(DrawItem{DrawItem::kAimLine, *x1, *y1, *x2 - *x1, *y2 - *y1, 0, {}});
  }
  // The shots pass over the first rock and under the others; rocks created in play lie above
  // the start-up ones.
  if (!form.rock.empty()) addRock(form.rock.front());
  for (const Shape& shot : form.bullet) add(boxItem(DrawItem::kShot, shot));
  for (std::size_t i = 1; i < form.rock.size(); ++i) addRock(form.rock[i]);
  const auto labels = form.labels();
  for (std::size_t i = 0; i < labels.size(); ++i) {
    std::optional<DrawItem> item = boxItem(DrawItem::kLabel, *labels[i]);
    if (item) {
      // The label's index keys the caption cache in caption().
      item->label = i;
      item->caption = labels[i]->caption;
    }
    add(std::move(item));
  }
  return frame;
}

Painter::Painter(SDL_Renderer* renderer, const std::optional<FontFile>& font)
    : renderer_(renderer) {
  // Both pictures are required: loadPicture throws, so no Painter is built without them. Font
  // problems are only recorded in fontError_, and labels then show without text.
  background_ = loadPicture(renderer_, assets::backgroundJpeg(), &backgroundW_, &backgroundH_);
  rock_ = loadPicture(renderer_, assets::rockJpeg(), nullptr, nullptr);
  if (TTF_Init() != 0) {
    fontError_ = TTF_GetError();
    return;
  }
  // Set only after TTF_Init succeeds, so the destructor calls TTF_Quit only to match it.
  ttf_ = true;
  if (!font) {
    fontError_ = "fontconfig found no font";
    return;
  }
  font_.reset(TTF_OpenFontIndex(font->path.c_str(), kLabelFontPixels, font->index));
  if (!font_) fontError_ = TTF_GetError();
}

Painter::~Painter() {
  // Rendered text and the font go before the font library.
  captions_ = {};
  font_.reset();
  if (ttf_) TTF_Quit();
}

Frame Painter::frameOf(const Form1& form) const {
  int width = 0, height = 0;
  // Uses the renderer's output size in pixels, which can differ from the window's size. Items off
  // it are dropped.
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  return platform::frameOf(form, width, height);
}

void Painter::draw(const Frame& frame) {
  // Resizing moves and scales nothing: whatever the picture does not cover shows the window's
  // background colour.
  setColour(renderer_, kBackground);
  SDL_RenderClear(renderer_);
  const SDL_Rect backgroundBox{0, 0, backgroundW_, backgroundH_};
  SDL_RenderCopy(renderer_, background_.get(), nullptr, &backgroundBox);

  for (const DrawItem& item : frame.items) {
    Sint16 x = 0, y = 0, r = 0;
    switch (item.kind) {
      case DrawItem::kShip:
        // A circle too big for 16-bit coordinates is skipped, not drawn clipped.
        if (circleIn(item, &x, &y, &r)) {
          circleRGBA(renderer_, x, y, r, kShipColour.r, kShipColour.g, kShipColour.b,
                     SDL_ALPHA_OPAQUE);
        }
        break;
      case DrawItem::kAimLine:
        setColour(renderer_, kShipColour);
        SDL_RenderDrawLine(renderer_, item.x, item.y, item.x + item.w, item.y + item.h);
        break;
      case DrawItem::kRock: {
        const SDL_Rect box{item.x, item.y, item.w, item.h};
        SDL_RenderCopy(renderer_, rock_.get(), nullptr, &box);
        break;
      }
      case DrawItem::kShot:
        if (circleIn(item, &x, &y, &r)) {
          filledCircleRGBA(renderer_, x, y, r, kShotColour.r, kShotColour.g, kShotColour.b,
                           SDL_ALPHA_OPAQUE);
          // The outline is drawn after the fill, over the same circle.
          circleRGBA(renderer_, x, y, r, kWindowText.r, kWindowText.g, kWindowText.b,
                     SDL_ALPHA_OPAQUE);
        }
        break;
      case DrawItem::kLabel:
        drawLabel(item);
        break;
    }
  }
}

void Painter::drawLabel(const DrawItem& item) {
  setColour(renderer_, kButtonFace);
  const SDL_Rect box{item.x, item.y, item.w, item.h};
  SDL_RenderFillRect(renderer_, &box);
  const Caption& text = caption(item.label, item.caption);
  if (!text.texture) return;
  // Labels keep their size: the text is cut off at the label's edges.
  const SDL_Rect part{0, 0, std::min(text.w, item.w), std::min(text.h, item.h)};
  const SDL_Rect place{item.x, item.y, part.w, part.h};
  SDL_RenderCopy(renderer_, text.texture.get(), &part, &place);
}

const Painter::Caption& Painter::caption(std::size_t label, const std::string& text) {
  // A label's entry is reused while its text is unchanged.
  Caption& cached = captions_[label];
  if (cached.text == text) return cached;
  // The entry takes the new text before rendering. If there is no font, the text is empty or
  // rendering fails, the label shows its face alone and is not tried again until its text changes.
  cached = {text, nullptr, 0, 0};
  if (!font_ || text.empty()) return cached;
  using SurfacePtr = std::unique_ptr<SDL_Surface, SdlDeleter<SDL_Surface, SDL_FreeSurface>>;
  const SurfacePtr surface(TTF_RenderUTF8_Blended(
      font_.get(), text.c_str(), {kButtonText.r, kButtonText.g, kButtonText.b, SDL_ALPHA_OPAQUE}));
  if (!surface) return cached;
  cached.texture.reset(SDL_CreateTextureFromSurface(renderer_, surface.get()));
  cached.w = surface->w;
  cached.h = surface->h;
  return cached;
}

WindowPtr createGameWindow(const Edition& edition) {
  const std::string title(edition.title);
  // The window is resizable, starts hidden and is centred, with the client area at the game's
  // size.
  return WindowPtr(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    kClientPixelsWide, kClientPixelsHigh,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN));
}

}  // namespace graviks::platform
