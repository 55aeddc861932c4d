// SPDX-License-Identifier: MIT
#include "platform/sdl/i_video.h"

#include <SDL2_gfxPrimitives.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <stdexcept>

#include "assets/assets.h"
#include "platform/scale.h"
#include "platform/sdl/i_picture.h"

namespace graviks::platform {
namespace {

using namespace palette;

// Stretched rock pictures kept at once: each hit halves a piece, so few sizes are in play.
constexpr std::size_t kScaledRocksKept = 16;
// The ship's and the shots' circles are drawn from the pixels SDL2_gfx sets for their radius,
// found once: drawing them afresh at every frame takes a call into SDL for each pixel or row.
// Play has three (the ship, a shot's disc and its outline); larger ones, which play never makes,
// are left to SDL2_gfx.
constexpr std::size_t kCirclesKept = 8;
constexpr Sint16 kLargestKeptRadius = 128;

void setColour(SDL_Renderer* renderer, Rgb c) {
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, SDL_ALPHA_OPAQUE);
}

// A picture or texture the painter cannot do without.
template <typename Owned>
Owned required(Owned picture) {
  if (!picture) throw std::runtime_error(std::string("cannot load a picture: ") + SDL_GetError());
  return picture;
}

// The pictures' textures have rows of an odd number of pixels, an unused column added to an even
// width. SDL copies rows whose length in bytes is a multiple of 8 with an 8-byte loop, and
// those that also start on 16-byte boundaries in both source and target with non-temporal
// stores, which write around the cache; both cost 2 to 50 times its plain copy of the same rows
// for the window's areas and the rocks (bench/render_bench.cpp). An odd row of 4-byte pixels
// keeps every copy on the plain path.
TexturePtr oddTexture(SDL_Renderer* renderer, SDL_Surface* picture) {
  if (picture->w % 2 != 0) return TexturePtr(SDL_CreateTextureFromSurface(renderer, picture));
  const Uint32 format = picture->format->format;
  const SurfacePtr wider(SDL_CreateRGBSurfaceWithFormat(0, picture->w + 1, picture->h,
                                                        SDL_BITSPERPIXEL(format), format));
  if (!wider || SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE) != 0 ||
      SDL_BlitSurface(picture, nullptr, wider.get(), nullptr) != 0) {
    return nullptr;
  }
  return TexturePtr(SDL_CreateTextureFromSurface(renderer, wider.get()));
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

}  // namespace

Painter::Painter(SDL_Renderer* renderer, const std::optional<FontFile>& font)
    : renderer_(renderer) {
  const SurfacePtr background = decodeJpeg(assets::backgroundJpeg());
  background_ = required(oddTexture(renderer_, background.get()));
  backgroundW_ = background->w;
  backgroundH_ = background->h;
  // Stretching works in the texture's pixel format, as SDL's own stretching of a texture does.
  const SurfacePtr rock = decodeJpeg(assets::rockJpeg());
  SDL_QueryTexture(required(TexturePtr(SDL_CreateTextureFromSurface(renderer_, rock.get()))).get(),
                   &rockFormat_, nullptr, nullptr, nullptr);
  rock_ = required(SurfacePtr(SDL_ConvertSurfaceFormat(rock.get(), rockFormat_, 0)));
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
  noticeLines_.clear();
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

void Painter::draw(const Frame& frame, std::span<const PixelRect> areas) {
  const SDL_Rect output{0, 0, frame.width, frame.height};
  for (const PixelRect& area : areas) {
    // Every primitive used here is clipped pixel by pixel, so a clipped draw sets the same
    // pixels as an unclipped one.
    const SDL_Rect clip = toSdl(area);
    SDL_RenderSetClipRect(renderer_, &clip);
    fillBesideBackground(clip);
    drawBackground();
    for (const DrawItem& item : frame.items) {
      const SDL_Rect reach = toSdl(reachOf(item));
      if (SDL_HasIntersection(&reach, &clip)) drawItem(item, output);
    }
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
}

void Painter::fillBesideBackground(const SDL_Rect& area) {
  // The opaque picture covers the output's top-left corner: only what lies right of it or below
  // it shows the background colour, and filling under the picture would be wasted.
  setColour(renderer_, kBackground);
  const int right = area.x + area.w, bottom = area.y + area.h;
  const int besideX = std::max(area.x, backgroundW_), belowY = std::max(area.y, backgroundH_);
  if (right > besideX) {
    const SDL_Rect beside{besideX, area.y, right - besideX, area.h};
    SDL_RenderFillRect(renderer_, &beside);
  }
  if (bottom > belowY && besideX > area.x) {
    const SDL_Rect below{area.x, belowY, besideX - area.x, bottom - belowY};
    SDL_RenderFillRect(renderer_, &below);
  }
}

void Painter::drawBackground() {
  // Resizing moves and scales nothing: whatever the picture does not cover shows the window's
  // background colour.
  const SDL_Rect backgroundBox{0, 0, backgroundW_, backgroundH_};
  SDL_RenderCopy(renderer_, background_.get(), &backgroundBox, &backgroundBox);
}

void Painter::drawItem(const DrawItem& item, const SDL_Rect& output) {
  switch (item.kind) {
    case DrawItem::kShip:
      drawCircle(item, kShipColour, false);
      break;
    case DrawItem::kAimLine: {
      setColour(renderer_, kShipColour);
      const std::vector<SDL_Point> points = linePoints(item, output);
      SDL_RenderDrawPoints(renderer_, points.data(), static_cast<int>(points.size()));
      break;
    }
    case DrawItem::kRock: {
      const SDL_Rect box{item.x, item.y, item.w, item.h};
      const SDL_Rect picture{0, 0, item.w, item.h};
      if (SDL_Texture* rock = rockOfSize(item.w, item.h)) {
        SDL_RenderCopy(renderer_, rock, &picture, &box);
      }
      break;
    }
    case DrawItem::kShot:
      drawCircle(item, kShotColour, true);
      drawCircle(item, kWindowText, false);
      break;
    case DrawItem::kLabel:
      drawLabel(item);
      break;
    case DrawItem::kNotice:
      drawNotice(item);
      break;
    case DrawItem::kScores:
      drawScores(item);
      break;
    case DrawItem::kPointer: {
      // A white cross outlined in black, seen on the field and on the rocks alike.
      const int cx = item.x + item.w / 2, cy = item.y + item.h / 2;
      const SDL_Rect outline[] = {{item.x, cy - 1, item.w, 3}, {cx - 1, item.y, 3, item.h}};
      const SDL_Rect inside[] = {{item.x + 1, cy, item.w - 2, 1}, {cx, item.y + 1, 1, item.h - 2}};
      setColour(renderer_, kWindowText);
      SDL_RenderFillRects(renderer_, outline, 2);
      setColour(renderer_, kButtonFace);
      SDL_RenderFillRects(renderer_, inside, 2);
      break;
    }
  }
}

void Painter::drawCircle(const DrawItem& item, Rgb colour, bool filled) {
  Sint16 x = 0, y = 0, r = 0;
  if (!circleIn(item, &x, &y, &r)) return;
  if (const std::vector<SDL_Point>* offsets = circlePixels(r, filled)) {
    points_.clear();
    for (const SDL_Point& o : *offsets) points_.push_back({x + o.x, y + o.y});
    setColour(renderer_, colour);
    SDL_RenderDrawPoints(renderer_, points_.data(), static_cast<int>(points_.size()));
    return;
  }
  (filled ? filledCircleRGBA : circleRGBA)(renderer_, x, y, r, colour.r, colour.g, colour.b,
                                           SDL_ALPHA_OPAQUE);
}

const std::vector<SDL_Point>* Painter::circlePixels(Sint16 radius, bool filled) {
  for (const Circle& circle : circles_) {
    if (circle.radius == radius && circle.filled == filled) return &circle.offsets;
  }
  if (radius > kLargestKeptRadius) return nullptr;
  // SDL2_gfx draws the circle once, about the middle of a picture of its own; the pixels it set
  // are the circle's wherever it lies, and clipping them one by one clips it as SDL2_gfx does.
  const int middle = radius + 1, side = 2 * middle + 1;
  const SurfacePtr picture(
      SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!picture) return nullptr;
  const RendererPtr renderer(SDL_CreateSoftwareRenderer(picture.get()));
  if (!renderer) return nullptr;
  const auto at = static_cast<Sint16>(middle);
  if ((filled ? filledCircleRGBA : circleRGBA)(renderer.get(), at, at, radius, 255, 255, 255,
                                               SDL_ALPHA_OPAQUE) != 0) {
    return nullptr;
  }
  SDL_RenderFlush(renderer.get());
  Circle circle{radius, filled, {}};
  for (int y = 0; y < side; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(picture->pixels) +
                                                      y * picture->pitch);
    for (int x = 0; x < side; ++x) {
      if (row[x] != 0) circle.offsets.push_back({x - middle, y - middle});
    }
  }
  if (circles_.size() == kCirclesKept) circles_.erase(circles_.begin());
  circles_.push_back(std::move(circle));
  return &circles_.back().offsets;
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
  TexturePtr texture = oddTexture(renderer_, stretched.get());
  if (!texture) return nullptr;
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
  const Caption& text = rendered(captions_[item.index], item.caption);
  if (!text.texture) return;
  // Labels keep their size: the text is cut off at the label's edges.
  const SDL_Rect part{0, 0, std::min(text.w, item.w), std::min(text.h, item.h)};
  const SDL_Rect place{item.x, item.y, part.w, part.h};
  SDL_RenderCopy(renderer_, text.texture.get(), &part, &place);
}

void Painter::drawNotice(const DrawItem& item) {
  setColour(renderer_, kButtonFace);
  const SDL_Rect box{item.x, item.y, item.w, item.h};
  SDL_RenderFillRect(renderer_, &box);
  setColour(renderer_, kButtonText);
  SDL_RenderDrawRect(renderer_, &box);
  std::size_t line = 0;
  for (std::size_t start = 0, end; (end = item.caption.find('\n', start)) != std::string::npos;
       start = end + 1, ++line) {
    if (noticeLines_.size() <= line) noticeLines_.resize(line + 1);
    const Caption& text = rendered(noticeLines_[line], item.caption.substr(start, end - start));
    if (!text.texture) continue;
    const SDL_Rect part{0, 0, std::min(text.w, item.w - 2 * kNoticePadding), text.h};
    const SDL_Rect place{item.x + kNoticePadding,
                         item.y + kNoticePadding + static_cast<int>(line) * kNoticeLinePixels,
                         part.w, part.h};
    SDL_RenderCopy(renderer_, text.texture.get(), &part, &place);
  }
}

void Painter::drawScores(const DrawItem& item) {
  setColour(renderer_, kButtonFace);
  const SDL_Rect box{item.x, item.y, item.w, item.h};
  SDL_RenderFillRect(renderer_, &box);
  setColour(renderer_, kButtonText);
  SDL_RenderDrawRect(renderer_, &box);
  std::size_t next = 0;  // the next text of scoreTexts_
  // The text in its cell of the line: from the cell's left, or up to its right.
  const auto text = [&](const std::string& words, const PixelRect& line, int at, bool right) {
    if (scoreTexts_.size() <= next) scoreTexts_.resize(next + 1);
    const Caption& t = rendered(scoreTexts_[next++], words);
    if (!t.texture) return;
    const int x = line.x + (right ? at - t.w : at);
    const SDL_Rect part{0, 0, std::min(t.w, line.x + line.w - x), std::min(t.h, line.h)};
    const SDL_Rect place{x, line.y + (line.h - part.h) / 2, part.w, part.h};
    if (part.w > 0) SDL_RenderCopy(renderer_, t.texture.get(), &part, &place);
  };
  // Where each column's text ends (the numbers, right-aligned) or starts (the date and the mark).
  constexpr std::array<int, 5> kColumnEnds{36, 236, 326, 446, 476};
  constexpr int kMarkAt = 640;
  const std::size_t newline = item.caption.find('\n');
  text(item.caption.substr(0, newline), scoresHeadingRect(item), 0, false);
  if (newline != std::string::npos && newline + 1 < item.caption.size()) {
    text(item.caption.substr(newline + 1, item.caption.find('\n', newline + 1) - newline - 1),
         scoresNoticeRect(item), 0, false);
  }
  const PixelRect titles = scoresTitlesRect(item);
  for (std::size_t c = 0; c < kScoreColumns.size(); ++c) {
    text(kScoreColumns[c], titles, kColumnEnds[c], c + 1 < kScoreColumns.size());
  }
  SDL_RenderDrawLine(renderer_, titles.x, titles.y + titles.h - 1, titles.x + titles.w - 1,
                     titles.y + titles.h - 1);
  if (item.rows.empty()) text(kNoScores, scoreRowRect(item, 0), kColumnEnds[4], false);
  for (std::size_t i = 0; i < item.rows.size(); ++i) {
    const ScoreRow& row = item.rows[i];
    const PixelRect line = scoreRowRect(item, i);
    if (row.thisGame) {
      setColour(renderer_, kMarkedRow);
      const SDL_Rect fill = toSdl(line);
      SDL_RenderFillRect(renderer_, &fill);
      text("this game", line, kMarkAt, false);
    }
    if (i == item.index) {
      // Two pixels of outline: plain on the marked row's colour as on the panel's.
      setColour(renderer_, kButtonText);
      const SDL_Rect outer = toSdl(line);
      const SDL_Rect inner{line.x + 1, line.y + 1, line.w - 2, line.h - 2};
      SDL_RenderDrawRect(renderer_, &outer);
      SDL_RenderDrawRect(renderer_, &inner);
    }
    text(std::to_string(row.place) + ".", line, kColumnEnds[0], true);
    text(std::to_string(row.score), line, kColumnEnds[1], true);
    text(std::to_string(row.level), line, kColumnEnds[2], true);
    text(std::to_string(row.vaporised), line, kColumnEnds[3], true);
    text(row.date, line, kColumnEnds[4], false);
  }
  PixelRect choice = scoresChoicesRect(item);
  for (const std::string& words : scoresChoiceLines(false)) {
    text(words, choice, 0, false);
    choice.y += kNoticeLinePixels;
  }
}

const Painter::Caption& Painter::rendered(Caption& cached, const std::string& text) {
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
  WindowPtr window(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    kClientPixelsWide, kClientPixelsHigh,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN));
  if (!window) return window;
  SDL_SetWindowMaximumSize(window.get(), kLargestWindowSide, kLargestWindowSide);
  // The title bar and the task switcher show the picture the desktop entries name.
  SDL_SetWindowIcon(window.get(), decodePng(assets::iconPng()).get());
  return window;
}

void scaleGameWindow(SDL_Window* window, int scale) {
  if (scale == 1) return;
  SDL_SetWindowSize(window, kClientPixelsWide * scale, kClientPixelsHigh * scale);
  SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

WindowOutput::WindowOutput(SDL_Window* window, SDL_Renderer* renderer, int scale)
    : window_(window), renderer_(renderer), scale_(scale) {
  const PixelRect game = field();
  if (scale_ > 1 && !makeCanvas(game.w, game.h)) {
    throw std::runtime_error(std::string("cannot make the scaled canvas: ") + SDL_GetError());
  }
}

PixelRect WindowOutput::field() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  // Every device pixel belongs to a game pixel: a partly shown one at the right and bottom edges.
  return {0, 0, std::max((w + scale_ - 1) / scale_, 1), std::max((h + scale_ - 1) / scale_, 1)};
}

void WindowOutput::fillScreen(std::optional<PixelRect> field) {
  field_ = field;
  letterbox_.reset();
}

std::optional<std::pair<float, float>> WindowOutput::twipsOf(int x, int y) const {
  if (!field_) return std::pair{twipsAt(x, scale_), twipsAt(y, scale_)};
  if (!letterbox_) return std::nullopt;
  const std::optional<int> column = letterbox_->columnAt(x), row = letterbox_->rowAt(y);
  if (!column || !row) return std::nullopt;
  return std::pair{twipsAt(*column, 1), twipsAt(*row, 1)};
}

bool WindowOutput::fit() {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  // Drawing into a larger window would have SDL make its pixels, gigabytes of them.
  const bool drawable = w <= kLargestWindowSide && h <= kLargestWindowSide;
  const bool changed = drawable != drawable_;
  drawable_ = drawable;
  if (!drawable_) return changed;
  if (field_) {
    if (letterbox_ && w == outputW_ && h == outputH_) return changed;
    if ((canvasW_ != field_->w || canvasH_ != field_->h || !canvas_) &&
        !makeCanvas(field_->w, field_->h)) {
      return changed;
    }
    letterbox_.emplace(field_->w, field_->h, w, h);
    outputW_ = w;
    outputH_ = h;
    const PixelRect shown = letterbox_->shown();
    columns_.resize(static_cast<std::size_t>(shown.w));
    for (int x = 0; x < shown.w; ++x) {
      columns_[static_cast<std::size_t>(x)] = letterbox_->columnAt(shown.x + x).value_or(0);
    }
    return true;
  }
  // Out of full screen the window shows its own pixels again, straight at scale 1.
  const bool left = letterbox_.has_value();
  letterbox_.reset();
  if (scale_ == 1) {
    if (left) {
      canvas_.reset();
      canvasW_ = canvasH_ = 0;
      SDL_SetRenderTarget(renderer_, nullptr);
    }
    return changed || left;
  }
  const PixelRect game = field();
  if (game.w == canvasW_ && game.h == canvasH_) return changed || left;
  // Without memory for a new canvas the old one stays, and shows what it can.
  makeCanvas(game.w, game.h);
  return true;
}

bool WindowOutput::makeCanvas(int w, int h) {
  // In the window's own format the copies are plain stretches, pixel for pixel.
  TexturePtr canvas(SDL_CreateTexture(renderer_, SDL_GetWindowPixelFormat(window_),
                                      SDL_TEXTUREACCESS_TARGET, w, h));
  if (!canvas || SDL_SetTextureScaleMode(canvas.get(), SDL_ScaleModeNearest) != 0 ||
      SDL_SetTextureBlendMode(canvas.get(), SDL_BLENDMODE_NONE) != 0 ||
      SDL_SetRenderTarget(renderer_, canvas.get()) != 0) {
    return false;
  }
  canvas_ = std::move(canvas);
  canvasW_ = w;
  canvasH_ = h;
  return true;
}

void WindowOutput::present() {
  if (letterbox_) {
    const std::vector<SDL_Rect> rects =
        stretchOut(std::array{PixelRect{0, 0, canvasW_, canvasH_}}, true);
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
    return;
  }
  if (canvas_) copyOut(std::array{PixelRect{0, 0, canvasW_, canvasH_}});
  SDL_RenderPresent(renderer_);
  if (canvas_) SDL_SetRenderTarget(renderer_, canvas_.get());
}

void WindowOutput::present(std::span<const PixelRect> areas) {
  std::vector<SDL_Rect> rects;
  if (letterbox_) {
    rects = stretchOut(areas, false);
  } else if (canvas_) {
    rects = copyOut(areas);
  } else {
    rects.resize(areas.size());
    std::transform(areas.begin(), areas.end(), rects.begin(), toSdl);
  }
  // The software renderer draws into the window's own pixels, which keep the frame on screen:
  // only what changed is sent to the X server.
  SDL_RenderFlush(renderer_);
  SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
  if (canvas_) SDL_SetRenderTarget(renderer_, canvas_.get());
}

std::vector<SDL_Rect> WindowOutput::stretchOut(std::span<const PixelRect> areas, bool whole) {
  std::vector<SDL_Rect> rects;
  SDL_Surface* screen = SDL_GetWindowSurface(window_);
  if (screen == nullptr) return rects;
  const int bytes = screen->format->BytesPerPixel;
  if (whole) {
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
    rects.push_back({0, 0, screen->w, screen->h});
  }
  const PixelRect shown = letterbox_->shown();
  // The letterbox was made for the window's size; its surface is that size too.
  if (shown.x + shown.w > screen->w || shown.y + shown.h > screen->h) return rects;
  SDL_LockSurface(screen);
  for (const PixelRect& asked : areas) {
    // Only the field is stretched: the canvas holds nothing else.
    const int x0 = std::max(asked.x, 0), y0 = std::max(asked.y, 0);
    const int x1 = std::min(asked.x + asked.w, canvasW_),
              y1 = std::min(asked.y + asked.h, canvasH_);
    if (x1 <= x0 || y1 <= y0) continue;
    const PixelRect area{x0, y0, x1 - x0, y1 - y0};
    const int pitch = area.w * bytes;
    pixels_.resize(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(area.h));
    const SDL_Rect from = toSdl(area);
    if (SDL_RenderReadPixels(renderer_, &from, screen->format->format, pixels_.data(), pitch) !=
        0) {
      continue;
    }
    const PixelRect to = letterbox_->shownOf(area);
    auto* const pixels = static_cast<Uint8*>(screen->pixels);
    const auto rowOf = [&](int y) {
      return pixels + static_cast<std::ptrdiff_t>(y) * screen->pitch;
    };
    int lastRow = -1;
    for (int y = to.y; y < to.y + to.h; ++y) {
      Uint8* const row = rowOf(y) + static_cast<std::ptrdiff_t>(to.x) * bytes;
      const int gameRow = letterbox_->rowAt(y).value_or(area.y);
      if (gameRow == lastRow) {
        // The next device row of the same game row: the same pixels.
        std::memcpy(row, rowOf(y - 1) + static_cast<std::ptrdiff_t>(to.x) * bytes,
                    static_cast<std::size_t>(to.w * bytes));
        continue;
      }
      lastRow = gameRow;
      const Uint8* const source =
          pixels_.data() + static_cast<std::ptrdiff_t>(gameRow - area.y) * pitch;
      for (int x = to.x; x < to.x + to.w; ++x) {
        const int column = columns_[static_cast<std::size_t>(x - shown.x)];
        std::memcpy(row + static_cast<std::ptrdiff_t>(x - to.x) * bytes,
                    source + static_cast<std::ptrdiff_t>(column - area.x) * bytes,
                    static_cast<std::size_t>(bytes));
      }
    }
    if (!whole) rects.push_back(toSdl(to));
  }
  SDL_UnlockSurface(screen);
  return rects;
}

std::vector<SDL_Rect> WindowOutput::copyOut(std::span<const PixelRect> areas) {
  SDL_SetRenderTarget(renderer_, nullptr);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const SDL_Rect window{0, 0, w, h};
  std::vector<SDL_Rect> rects;
  for (const PixelRect& area : areas) {
    const SDL_Rect from = toSdl(area), to = toSdl(scaled(area, scale_));
    SDL_RenderCopy(renderer_, canvas_.get(), &from, &to);
    SDL_Rect shown;
    if (SDL_IntersectRect(&to, &window, &shown)) rects.push_back(shown);
  }
  return rects;
}

}  // namespace graviks::platform
