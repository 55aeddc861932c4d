#include "platform/sdl/i_video.h"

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

constexpr double kFarPixels = 1 << 24;

// More changed boxes than this are drawn as the whole output, as are boxes that cover most of
// it: one pass over everything is then cheaper than many clipped ones.
constexpr std::size_t kMostAreas = 64;
// Two boxes are drawn as one when their union covers at most this many pixels more than they do.
constexpr long long kMergeSlack = 1024;
// Stretched rock pictures kept at once: each hit halves a piece, so few sizes are in play.
constexpr std::size_t kScaledRocksKept = 16;

using SurfacePtr = std::unique_ptr<SDL_Surface, SdlDeleter<SDL_Surface, SDL_FreeSurface>>;

void setColour(SDL_Renderer* renderer, Rgb c) {
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, SDL_ALPHA_OPAQUE);
}

SurfacePtr decode(std::span<const unsigned char> jpeg) {
  SDL_RWops* data = SDL_RWFromConstMem(jpeg.data(), static_cast<int>(jpeg.size()));
  SurfacePtr surface(data ? IMG_Load_RW(data, 1) : nullptr);
  if (!surface) throw std::runtime_error(std::string("cannot decode a picture: ") + IMG_GetError());
  return surface;
}

TexturePtr textureOf(SDL_Renderer* renderer, SDL_Surface* surface) {
  TexturePtr texture(SDL_CreateTextureFromSurface(renderer, surface));
  if (!texture) throw std::runtime_error(std::string("cannot load a picture: ") + SDL_GetError());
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
  const int cx = item.x + item.w / 2, cy = item.y + item.h / 2;
  const int r = (std::min(item.w, item.h) - 1) / 2;
  if (cx < kMin || cx > kMax || cy < kMin || cy > kMax || r > kMax) return false;
  *x = static_cast<Sint16>(cx);
  *y = static_cast<Sint16>(cy);
  *radius = static_cast<Sint16>(r);
  return true;
}

// The pixels of the aim line as SDL's software renderer draws a line: cut to the output first,
// then Bresenham's steps from end to end. As points they can be clipped one by one: clipping the
// line itself would move its ends and bend it.
std::vector<SDL_Point> linePoints(const DrawItem& item, const SDL_Rect& output) {
  int x1 = item.x, y1 = item.y, x2 = item.x + item.w, y2 = item.y + item.h;
  std::vector<SDL_Point> points;
  if (!SDL_IntersectRectAndLine(&output, &x1, &y1, &x2, &y2)) return points;
  const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  const bool alongX = dx >= dy;
  const int count = std::max(dx, dy) + 1;
  const int sx = x1 > x2 ? -1 : 1, sy = y1 > y2 ? -1 : 1;
  int d = alongX ? 2 * dy - dx : 2 * dx - dy;
  const int straight = 2 * (alongX ? dy : dx), diagonal = 2 * (alongX ? dy - dx : dx - dy);
  points.reserve(static_cast<std::size_t>(count));
  for (int i = 0, x = x1, y = y1; i < count; ++i) {
    points.push_back({x, y});
    if (d < 0) {
      d += straight;
      (alongX ? x : y) += alongX ? sx : sy;
    } else {
      d += diagonal;
      x += sx;
      y += sy;
    }
  }
  return points;
}

// Every pixel that drawing the item can touch.
SDL_Rect reachOf(const DrawItem& item) {
  if (item.kind == DrawItem::kAimLine) {
    return {std::min(item.x, item.x + item.w), std::min(item.y, item.y + item.h),
            std::abs(item.w) + 1, std::abs(item.h) + 1};
  }
  // Circles lie inside their box.
  return {item.x, item.y, item.w, item.h};
}

long long areaOf(const SDL_Rect& r) {
  return static_cast<long long>(r.w) * r.h;
}

// Merges boxes that cost little more to draw together than apart; the whole output when many
// boxes or most of its pixels are left.
std::vector<SDL_Rect> merged(std::vector<SDL_Rect> boxes, const SDL_Rect& whole) {
  if (boxes.size() > kMostAreas) return {whole};
  for (bool again = true; again;) {
    again = false;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      for (std::size_t j = i + 1; j < boxes.size();) {
        SDL_Rect both;
        SDL_UnionRect(&boxes[i], &boxes[j], &both);
        if (areaOf(both) <= areaOf(boxes[i]) + areaOf(boxes[j]) + kMergeSlack) {
          boxes[i] = both;
          boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
          again = true;
        } else {
          ++j;
        }
      }
    }
  }
  long long changed = 0;
  for (const SDL_Rect& box : boxes) changed += areaOf(box);
  if (2 * changed > areaOf(whole)) return {whole};
  return boxes;
}

}  // namespace

std::optional<int> toPixels(float twips) {
  const double pixels = std::floor(static_cast<double>(twips) / kTwipsPerPixel + 0.5);
  if (!std::isfinite(pixels)) return std::nullopt;
  return static_cast<int>(std::clamp(pixels, -kFarPixels, kFarPixels));
}

Frame frameOf(const Form1& form, int width, int height) {
  Frame frame{width, height, {}};
  const auto add = [&](std::optional<DrawItem> item) {
    if (item && onOutput(*item, width, height)) frame.items.push_back(std::move(*item));
  };
  const auto addRock = [&](const Picture& rock) {
    if (rock.visible) add(boxItem(DrawItem::kRock, rock));
  };

  add(boxItem(DrawItem::kShip, form.Shape1));
  const Line& line = form.Line1;
  const std::optional<int> x1 = toPixels(line.x1), y1 = toPixels(line.y1);
  const std::optional<int> x2 = toPixels(line.x2), y2 = toPixels(line.y2);
  if (x1 && y1 && x2 && y2) {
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
      item->label = i;
      item->caption = labels[i]->caption;
    }
    add(std::move(item));
  }
  return frame;
}

std::vector<SDL_Rect> changedAreas(const Frame& before, const Frame& after) {
  const SDL_Rect whole{0, 0, after.width, after.height};
  if (before.width != after.width || before.height != after.height) return {whole};

  // Pair up the items the two frames share; every other item changed where it reaches.
  const auto less = [](const DrawItem& x, const DrawItem& y) {
    return std::tie(x.kind, x.x, x.y, x.w, x.h, x.label, x.caption) <
           std::tie(y.kind, y.x, y.y, y.w, y.h, y.label, y.caption);
  };
  const auto sorted = [&](const Frame& frame) {
    std::vector<std::size_t> order(frame.items.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t x, std::size_t y) { return less(frame.items[x], frame.items[y]); });
    return order;
  };
  const std::vector<std::size_t> a = sorted(before), b = sorted(after);
  std::vector<bool> keptBefore(a.size()), keptAfter(b.size());
  std::vector<SDL_Rect> boxes;
  for (std::size_t i = 0, j = 0; i < a.size() || j < b.size();) {
    if (j == b.size() || (i < a.size() && less(before.items[a[i]], after.items[b[j]]))) {
      boxes.push_back(reachOf(before.items[a[i++]]));
    } else if (i == a.size() || less(after.items[b[j]], before.items[a[i]])) {
      boxes.push_back(reachOf(after.items[b[j++]]));
    } else {
      keptBefore[a[i++]] = true;
      keptAfter[b[j++]] = true;
    }
  }
  // What both show must stack in the same order, or pixels outside the boxes could differ too.
  for (std::size_t i = 0, j = 0;; ++i, ++j) {
    while (i < keptBefore.size() && !keptBefore[i]) ++i;
    while (j < keptAfter.size() && !keptAfter[j]) ++j;
    if (i == keptBefore.size() || j == keptAfter.size()) break;
    if (!(before.items[i] == after.items[j])) return {whole};
  }

  std::vector<SDL_Rect> inside;
  for (const SDL_Rect& box : boxes) {
    SDL_Rect part;
    if (SDL_IntersectRect(&box, &whole, &part)) inside.push_back(part);
  }
  return merged(std::move(inside), whole);
}

Painter::Painter(SDL_Renderer* renderer, const std::optional<FontFile>& font)
    : renderer_(renderer) {
  const SurfacePtr background = decode(assets::backgroundJpeg());
  background_ = textureOf(renderer_, background.get());
  backgroundW_ = background->w;
  backgroundH_ = background->h;
  // Stretching works in the texture's pixel format, as SDL's own stretching of a texture does.
  const SurfacePtr rock = decode(assets::rockJpeg());
  SDL_QueryTexture(textureOf(renderer_, rock.get()).get(), &rockFormat_, nullptr, nullptr, nullptr);
  rock_.reset(SDL_ConvertSurfaceFormat(rock.get(), rockFormat_, 0));
  if (!rock_) throw std::runtime_error(std::string("cannot load a picture: ") + SDL_GetError());
  if (TTF_Init() != 0) {
    fontError_ = TTF_GetError();
    return;
  }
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
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  return platform::frameOf(form, width, height);
}

void Painter::draw(const Frame& frame) {
  setColour(renderer_, kBackground);
  SDL_RenderClear(renderer_);
  drawBackground();
  const SDL_Rect output{0, 0, frame.width, frame.height};
  for (const DrawItem& item : frame.items) drawItem(item, output);
}

void Painter::draw(const Frame& frame, std::span<const SDL_Rect> areas) {
  const SDL_Rect output{0, 0, frame.width, frame.height};
  for (const SDL_Rect& area : areas) {
    // Every primitive used here is clipped pixel by pixel, so a clipped draw sets the same
    // pixels as an unclipped one. Clearing ignores the clip: fill instead.
    SDL_RenderSetClipRect(renderer_, &area);
    setColour(renderer_, kBackground);
    SDL_RenderFillRect(renderer_, &area);
    drawBackground();
    for (const DrawItem& item : frame.items) {
      const SDL_Rect reach = reachOf(item);
      if (SDL_HasIntersection(&reach, &area)) drawItem(item, output);
    }
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
}

void Painter::drawBackground() {
  // Resizing moves and scales nothing: whatever the picture does not cover shows the window's
  // background colour.
  const SDL_Rect backgroundBox{0, 0, backgroundW_, backgroundH_};
  SDL_RenderCopy(renderer_, background_.get(), nullptr, &backgroundBox);
}

void Painter::drawItem(const DrawItem& item, const SDL_Rect& output) {
  Sint16 x = 0, y = 0, r = 0;
  switch (item.kind) {
    case DrawItem::kShip:
      if (circleIn(item, &x, &y, &r)) {
        circleRGBA(renderer_, x, y, r, kShipColour.r, kShipColour.g, kShipColour.b,
                   SDL_ALPHA_OPAQUE);
      }
      break;
    case DrawItem::kAimLine: {
      setColour(renderer_, kShipColour);
      const std::vector<SDL_Point> points = linePoints(item, output);
      SDL_RenderDrawPoints(renderer_, points.data(), static_cast<int>(points.size()));
      break;
    }
    case DrawItem::kRock: {
      const SDL_Rect box{item.x, item.y, item.w, item.h};
      if (SDL_Texture* picture = rockOfSize(item.w, item.h)) {
        SDL_RenderCopy(renderer_, picture, nullptr, &box);
      }
      break;
    }
    case DrawItem::kShot:
      if (circleIn(item, &x, &y, &r)) {
        filledCircleRGBA(renderer_, x, y, r, kShotColour.r, kShotColour.g, kShotColour.b,
                         SDL_ALPHA_OPAQUE);
        circleRGBA(renderer_, x, y, r, kWindowText.r, kWindowText.g, kWindowText.b,
                   SDL_ALPHA_OPAQUE);
      }
      break;
    case DrawItem::kLabel:
      drawLabel(item);
      break;
  }
}

SDL_Texture* Painter::rockOfSize(int w, int h) {
  for (const ScaledRock& scaled : scaledRocks_) {
    if (scaled.w == w && scaled.h == h) return scaled.texture.get();
  }
  // Stretched into a picture of its own, as SDL stretches a texture that sticks out of the
  // output; that gives the same pixels as stretching straight onto the output.
  const SurfacePtr stretched(SDL_CreateRGBSurfaceWithFormat(0, w, h, 0, rockFormat_));
  if (!stretched || SDL_BlitScaled(rock_.get(), nullptr, stretched.get(), nullptr) != 0) {
    return nullptr;
  }
  TexturePtr texture(SDL_CreateTexture(renderer_, rockFormat_, SDL_TEXTUREACCESS_STATIC, w, h));
  if (!texture || SDL_UpdateTexture(texture.get(), nullptr, stretched->pixels, stretched->pitch)) {
    return nullptr;
  }
  ScaledRock entry{w, h, std::move(texture)};
  if (scaledRocks_.size() < kScaledRocksKept) {
    scaledRocks_.push_back(std::move(entry));
    return scaledRocks_.back().texture.get();
  }
  // SDL draws whatever still uses the texture replaced here before destroying it.
  ScaledRock& slot = scaledRocks_[nextEviction_];
  nextEviction_ = (nextEviction_ + 1) % kScaledRocksKept;
  slot = std::move(entry);
  return slot.texture.get();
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
  Caption& cached = captions_[label];
  if (cached.text == text) return cached;
  cached = {text, nullptr, 0, 0};
  if (!font_ || text.empty()) return cached;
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
  return WindowPtr(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    kClientPixelsWide, kClientPixelsHigh,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN));
}

}  // namespace graviks::platform
