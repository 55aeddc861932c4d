// SPDX-License-Identifier: MIT
// Drawing only what changed between two frames leaves exactly the pixels that drawing the whole
// frame gives; rocks and the aim line show exactly the pixels that SDL's own stretching and line
// drawing give, and the ship and the shots those of SDL2_gfx's circles.
#include <SDL.h>
#include <SDL2_gfxPrimitives.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "bench/rock_field.h"
#include "game/state/form.h"
#include "platform/damage.h"
#include "platform/sdl/i_font.h"
#include "platform/sdl/i_video.h"

namespace graviks::platform {
namespace {

constexpr int kWidth = 916, kHeight = 615;

// A software renderer on a surface of the window's size in one pixel format.
struct Output {
  explicit Output(Uint32 format)
      : surface(SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, format)),
        renderer(SDL_CreateSoftwareRenderer(surface.get())) {}

  bool samePixels(const Output& other) const {
    SDL_RenderFlush(renderer.get());
    SDL_RenderFlush(other.renderer.get());
    return std::memcmp(surface->pixels, other.surface->pixels,
                       static_cast<std::size_t>(surface->pitch) * kHeight) == 0;
  }

  SurfacePtr surface;
  RendererPtr renderer;
};

// A form with its controls thrown about: anywhere on or partly off the output, of any size the
// game can give a rock, at any angle of the aim line, with changing captions.
class Shaker {
 public:
  explicit Shaker(unsigned seed) : engine_(seed) {}

  void shake(Form1& f) {
    if (chance(0.5)) {
      f.Shape1.left = twips(-40, kWidth + 40);
      f.Shape1.top = twips(-40, kHeight + 40);
    }
    if (chance(0.7)) {
      f.Line1 = {f.Shape1.left + 247, f.Shape1.top + 247, twips(-100, kWidth + 100),
                 twips(-100, kHeight + 100)};
    }
    for (Shape& shot : f.bullet) {
      if (chance(0.6)) {
        shot.left = twips(-20, kWidth + 20);
        shot.top = twips(-20, kHeight + 20);
      }
    }
    if (chance(0.2)) f.rock.push_back(newRockElement());
    for (Picture& rock : f.rock) {
      if (chance(0.1)) rock.visible = !rock.visible;
      if (chance(0.1)) {
        const float scale = static_cast<float>(1 << pick(0, 4));
        rock.width = std::round(2265 / scale);
        rock.height = std::round(2355 / scale);
      }
      if (chance(0.4)) {
        rock.left = twips(-160, kWidth + 10);
        rock.top = twips(-160, kHeight + 10);
      }
    }
    if (chance(0.1)) f.Score.caption = std::to_string(pick(0, 100000));
    if (chance(0.05)) f.rocks.caption = std::to_string(f.rock.size());
  }

 private:
  bool chance(double p) { return std::bernoulli_distribution(p)(engine_); }
  int pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(engine_); }
  // A place in twips, often between two pixels.
  float twips(int fromPixel, int toPixel) {
    return static_cast<float>(pick(fromPixel * 15, toPixel * 15));
  }

  std::mt19937 engine_;
};

class ChangedAreas : public ::testing::TestWithParam<Uint32> {};

TEST_P(ChangedAreas, DrawingThemGivesTheWholeFrame) {
  Output whole(GetParam()), changes(GetParam());
  const std::optional<FontFile> font = findFont(kLabelFontFamily, kLabelFontPixels);
  Painter wholePainter(whole.renderer.get(), font), changesPainter(changes.renderer.get(), font);
  Form1 form;
  for (std::size_t i = 0; i < 4; ++i) {
    form.rock.push_back(newRockElement());
    form.rock.back().visible = true;
  }
  Shaker shaker(7);
  Frame shown = frameOf(form, kWidth, kHeight);
  changesPainter.draw(shown);
  int partial = 0;
  for (int step = 0; step < 400; ++step) {
    shaker.shake(form);
    const Frame frame = frameOf(form, kWidth, kHeight);
    wholePainter.draw(frame);
    const std::vector<PixelRect> areas = changedAreas(shown, frame);
    if (areas.size() != 1 || areas[0].w != kWidth || areas[0].h != kHeight) ++partial;
    changesPainter.draw(frame, areas);
    ASSERT_TRUE(whole.samePixels(changes)) << "step " << step;
    shown = frame;
  }
  EXPECT_GT(partial, 100);  // most steps drew only a part
}

TEST_P(ChangedAreas, DrawingThemGivesTheWholeFrameAmongACrowdOfRocks) {
  Output whole(GetParam()), changes(GetParam());
  Painter wholePainter(whole.renderer.get(), std::nullopt);
  Painter changesPainter(changes.renderer.get(), std::nullopt);
  // 200 small rocks drifting in a band along the top, the ship and a shot moving below them.
  Form1 form;
  bench::bandRocks(form, 200);
  std::mt19937 engine(5);
  std::uniform_int_distribution<int> drift(-60, 60);
  Frame shown = frameOf(form, kWidth, kHeight);
  changesPainter.draw(shown);
  for (int step = 0; step < 20; ++step) {
    const auto by = static_cast<float>(drift(engine));
    for (Picture& rock : form.rock) rock.left += by;
    form.Shape1.left += 45;
    form.bullet[0].top -= 300;
    const Frame frame = frameOf(form, kWidth, kHeight);
    wholePainter.draw(frame);
    const std::vector<PixelRect> areas = changedAreas(shown, frame);
    ASSERT_FALSE(areas.size() == 1 && areas[0].w == kWidth && areas[0].h == kHeight)
        << "step " << step;
    changesPainter.draw(frame, areas);
    ASSERT_TRUE(whole.samePixels(changes)) << "step " << step;
    shown = frame;
  }
}

TEST_P(ChangedAreas, RockShowsThePictureAsSdlStretchesIt) {
  Output painted(GetParam()), stretched(GetParam());
  Painter painter(painted.renderer.get(), std::nullopt);
  const auto decode = [](std::span<const unsigned char> jpeg) {
    return SurfacePtr(
        IMG_Load_RW(SDL_RWFromConstMem(jpeg.data(), static_cast<int>(jpeg.size())), 1));
  };
  SDL_Renderer* r = stretched.renderer.get();
  const SurfacePtr background = decode(assets::backgroundJpeg()), rock = decode(assets::rockJpeg());
  const TexturePtr backgroundTexture(SDL_CreateTextureFromSurface(r, background.get()));
  const TexturePtr rockTexture(SDL_CreateTextureFromSurface(r, rock.get()));
  const SDL_Rect backgroundBox{0, 0, background->w, background->h};

  std::mt19937 engine(11);
  std::uniform_int_distribution<int> size(1, 320), place(-200, 1000);
  for (int i = 0; i < 300; ++i) {
    const DrawItem item{
        DrawItem::kRock, place(engine), place(engine), size(engine), size(engine), 0, {}};
    painter.draw(Frame{kWidth, kHeight, {item}});
    SDL_SetRenderDrawColor(r, 1, 0, 66, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(r);
    SDL_RenderCopy(r, backgroundTexture.get(), nullptr, &backgroundBox);
    const SDL_Rect box{item.x, item.y, item.w, item.h};
    SDL_RenderCopy(r, rockTexture.get(), nullptr, &box);
    ASSERT_TRUE(painted.samePixels(stretched))
        << item.w << " x " << item.h << " at " << item.x << ", " << item.y;
  }
}

TEST_P(ChangedAreas, AimLineShowsThePixelsOfSdlsLine) {
  Output painted(GetParam()), drawn(GetParam());
  Painter painter(painted.renderer.get(), std::nullopt);
  Painter background(drawn.renderer.get(), std::nullopt);
  SDL_Renderer* r = drawn.renderer.get();
  std::mt19937 engine(13);
  std::uniform_int_distribution<int> near(-400, 1300), far(-(1 << 24), 1 << 24);
  for (int i = 0; i < 500; ++i) {
    auto& place = i % 10 == 0 ? far : near;
    const int x1 = near(engine), y1 = near(engine), x2 = place(engine), y2 = place(engine);
    const DrawItem line{DrawItem::kAimLine, x1, y1, x2 - x1, y2 - y1, 0, {}};
    painter.draw(Frame{kWidth, kHeight, {line}});
    background.draw(Frame{kWidth, kHeight, {}});
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, 128, 128, 255, SDL_ALPHA_OPAQUE);
    SDL_RenderDrawLine(r, x1, y1, x2, y2);
    ASSERT_TRUE(painted.samePixels(drawn)) << x1 << ", " << y1 << " to " << x2 << ", " << y2;
  }
}

TEST_P(ChangedAreas, CirclesShowThePixelsOfSdl2Gfx) {
  Output painted(GetParam()), drawn(GetParam());
  Painter painter(painted.renderer.get(), std::nullopt);
  Painter background(drawn.renderer.get(), std::nullopt);
  SDL_Renderer* r = drawn.renderer.get();
  // The ship's and a shot's sizes, every small radius, the largest kept and beyond, each whole,
  // cut by an edge of the output, and drawn into an area that cuts it.
  std::vector<int> sides = {33, 9, 1, 2, 3};
  for (int side = 4; side <= 45; ++side) sides.push_back(side);
  for (const int side : {255, 256, 257, 258, 259, 260, 700}) sides.push_back(side);
  for (const int side : sides) {
    for (const bool ship : {true, false}) {
      for (const int place : {0, 1, 2, 3, 4}) {
        const int x = place == 1 ? -side / 3 : place == 2 ? kWidth - side / 2 : 300 - side / 2;
        const int y = place == 3 ? -side / 2 : place == 4 ? kHeight - side / 3 : 200 - side / 2;
        const DrawItem item{ship ? DrawItem::kShip : DrawItem::kShot, x, y, side, side + 1, 0, {}};
        const Frame frame{kWidth, kHeight, {item}};
        background.draw(Frame{kWidth, kHeight, {}});
        painter.draw(Frame{kWidth, kHeight, {}});
        // In the middle of the output, drawn into an area that cuts the circle.
        const std::optional<SDL_Rect> clip =
            place == 0 ? std::optional<SDL_Rect>{{x + side / 3, y, side / 2 + 1, side / 2 + 1}}
                       : std::nullopt;
        if (clip) {
          const PixelRect area{clip->x, clip->y, clip->w, clip->h};
          painter.draw(frame, std::span(&area, 1));
          SDL_RenderSetClipRect(r, &*clip);
        } else {
          painter.draw(frame);
        }
        // The box is a pixel taller than wide: the circle fits the width, centred in the box.
        const auto cx = static_cast<Sint16>(x + side / 2);
        const auto cy = static_cast<Sint16>(y + (side + 1) / 2);
        const auto radius = static_cast<Sint16>((side - 1) / 2);
        if (ship) {
          circleRGBA(r, cx, cy, radius, 128, 128, 255, SDL_ALPHA_OPAQUE);
        } else {
          filledCircleRGBA(r, cx, cy, radius, 255, 0, 0, SDL_ALPHA_OPAQUE);
          circleRGBA(r, cx, cy, radius, 0, 0, 0, SDL_ALPHA_OPAQUE);
        }
        SDL_RenderSetClipRect(r, nullptr);
        ASSERT_TRUE(painted.samePixels(drawn)) << (ship ? "ship " : "shot ") << side << " at " << x
                                               << ", " << y << (clip ? ", clipped" : "");
      }
    }
  }
}

// ARGB as in a surface of our own, XRGB as in the window on a 24-bit X server.
INSTANTIATE_TEST_SUITE_P(Formats, ChangedAreas,
                         ::testing::Values(SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888));
}  // namespace
}  // namespace graviks::platform
