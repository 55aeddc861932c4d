// SPDX-License-Identifier: MIT
// Time to draw one frame with the software renderer into a surface of the window's size and the
// pixel format of a window on a 24-bit X server: no display needed.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/rock_field.h"
#include "game/state/game.h"
#include "platform/damage.h"
#include "platform/runner.h"
#include "platform/sdl/i_font.h"
#include "platform/sdl/i_video.h"
#include "tests/lib/quiet_host.h"

namespace graviks::platform {
namespace {

// The window's pixels and a painter drawing into them; the game at level 1 as it starts, with
// the shots spread over the field as in play.
struct Output {
  Output()
      : surface(SDL_CreateRGBSurfaceWithFormat(0, kClientPixelsWide, kClientPixelsHigh, 32,
                                               SDL_PIXELFORMAT_RGB888)),
        renderer(SDL_CreateSoftwareRenderer(surface.get())),
        painter(renderer.get(), findFont(kLabelFontFamily, kLabelFontPixels)),
        game(kSoundEdition, host) {
    Form_Load(game);
    for (std::size_t s = 0; s < kShots; ++s) {
      game.form.bullet[s].left = static_cast<float>(1500 + 1400 * s);
      game.form.bullet[s].top = static_cast<float>(6000 + 100 * s);
    }
  }

  // As many visible full-size rocks as asked, strewn over the whole window as a level that
  // large puts them.
  void strewRocks(std::int64_t visible) {
    bench::strewRocks(game.form, visible, {-1000, kClientWidth - 1000, -1000, kClientHeight - 1000},
                      0);
  }

  void draw(const Frame& frame) {
    painter.draw(frame);
    SDL_RenderFlush(renderer.get());
  }

  SurfacePtr surface;
  RendererPtr renderer;
  Painter painter;
  test::QuietHost host;
  Game game;
};

// The whole frame, as at start-up or after the window was uncovered: at level 1 as it starts,
// or with `rocks` visible rocks.
void wholeFrame(benchmark::State& state, std::int64_t rocks) {
  Output out;
  if (rocks > 0) out.strewRocks(rocks);
  const Frame frame = out.painter.frameOf(out.game.form);
  out.draw(frame);  // the stretched rock is made once
  for (auto _ : state) out.draw(frame);
}

// One frame of play: the ship has flown one step, the aim line with it, and the eight shots one
// step each; at level 1, or among `crowd` small rocks drifting 3 pixels in a band along the top,
// as the desktop benchmark's crowded fields. The changed parts are found and drawn, as the window
// does at each present.
void changedParts(benchmark::State& state, std::int64_t crowd) {
  Output out;
  if (crowd > 0) bench::bandRocks(out.game.form, crowd);
  std::vector<Frame> frames;
  for (int step = 0; step < 2; ++step) {
    Form1& f = out.game.form;
    f.Shape1.left += 100;
    f.Line1.x1 += 100;
    f.Line1.x2 += 100;
    for (Shape& shot : f.bullet) shot.left += 150;
    if (crowd > 0) {
      for (Picture& rock : f.rock) rock.left += 45;
    }
    frames.push_back(out.painter.frameOf(f));
  }
  out.draw(frames[0]);
  std::size_t shown = 0;
  for (auto _ : state) {
    const std::size_t next = 1 - shown;
    const std::vector<PixelRect> areas = changedAreas(frames[shown], frames[next]);
    out.painter.draw(frames[next], areas);
    SDL_RenderFlush(out.renderer.get());
    shown = next;
  }
}

// A port that draws the game as the window does, into the output's surface.
class PaintingPort final : public Port {
 public:
  explicit PaintingPort(Output& out) : out_(out) {}
  OuterSize outerSize() override { return kDefaultOuterSize; }
  Frame frameOf(const Form1& form) override { return out_.painter.frameOf(form); }
  void show(const Frame& frame, const Frame& shown) override {
    out_.painter.draw(frame, changedAreas(shown, frame));
    SDL_RenderFlush(out_.renderer.get());
  }
  void playSound(std::string_view) override {}
  void messageBox(std::string_view) override {}
  [[noreturn]] void end() override { std::abort(); }
  void runTimers(bool) override {}
  void soundLevel(double) override {}

 private:
  Output& out_;
};

// The desktop benchmark's crowd of `crowd` rocks (bandRocks) as set lines, with every drift slot
// sideways, so that the rocks bounce along the band but never come down.
std::string bandFixture(std::int64_t crowd) {
  Form1 band;
  bench::bandRocks(band, crowd);
  std::string lines = "set rocks " + std::to_string(band.rock.size()) + "\n";
  for (std::size_t i = 0; i < band.rock.size(); ++i) {
    const Picture& p = band.rock[i];
    const std::string rock = "set rock " + std::to_string(i);
    for (const auto& [name, value] :
         {std::pair{" left ", p.left}, std::pair{" top ", p.top}, std::pair{" width ", p.width},
          std::pair{" height ", p.height}}) {
      lines += rock + name + std::to_string(static_cast<int>(value)) + "\n";
    }
    lines += rock + " visible 1\n";
  }
  for (int d = 0; d < 16; ++d) {
    lines += "set drift " + std::to_string(d) + " " + std::to_string(40000 + 3000 * d) + " 0\n";
  }
  return lines;
}

// Five seconds of play as the desktop benchmark plays it, 50 frames a second, from the same start
// each time: at each frame two ship ticks, one or two shot ticks and the pointer's move, every
// fifth frame the rocks' drift and a shot fired sideways, every second the ship sent to the
// other side of the field; then the frame is presented as the window presents it. Among `crowd`
// rocks in a band along the top. The time is per frame.
void playFrames(benchmark::State& state, std::int64_t crowd) {
  constexpr std::int64_t kFrames = 250;
  constexpr float kRow = 400 * kTwipsPerPixel;
  Output out;
  PaintingPort port(out);
  const std::string fixture = bandFixture(crowd);
  for (auto _ : state) {
    state.PauseTiming();
    GameRunner runner(kSoundEdition, port);
    if (!runner.applyFixture(fixture).empty()) std::abort();
    runner.present(true);
    state.ResumeTiming();
    for (std::int64_t frame = 0; frame < kFrames; ++frame) {
      const std::int64_t second = frame / 50, within = frame % 50;
      const bool right = second % 2 == 0;
      const float pointer = static_cast<float>(right ? 820 + within * 2 : 96 - within * 2) * 15;
      if (within == 0) runner.mouseDown(MouseButton::kRight, right ? 766 * 15 : 150 * 15, kRow);
      runner.mouseMove(pointer, kRow);
      if (within % 5 == 0) runner.mouseDown(MouseButton::kLeft, pointer, kRow);
      runner.tick(Timer::Timer1);
      runner.tick(Timer::Timer1);
      runner.tick(Timer::tmrFire);
      if (frame % 3 == 0) runner.tick(Timer::tmrFire);
      if (within % 5 == 0) runner.tick(Timer::MoveRocks);
      runner.present(false);
    }
  }
  state.counters["frame"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kFrames),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Full screen on a screen of 2560 x 1600: the frames of changedParts at level 1 drawn into the
// field's canvas and stretched onto the window as its letterbox says, the whole frame with its
// bars (`whole`), or the changed parts alone, as the window presents them in play. A window of
// SDL's dummy driver: its pixels are memory, sent nowhere.
void fullScreen(benchmark::State& state, bool whole) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  {
    const WindowPtr window(SDL_CreateWindow("bench", 0, 0, 2560, 1600, 0));
    const RendererPtr renderer(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
    WindowOutput output(window.get(), renderer.get(), 1);
    output.fillScreen(PixelRect{0, 0, kClientPixelsWide, kClientPixelsHigh});
    output.fit();
    Painter painter(renderer.get(), findFont(kLabelFontFamily, kLabelFontPixels));
    test::QuietHost host;
    Game game(kSoundEdition, host);
    Form_Load(game);
    std::vector<Frame> frames;
    for (int step = 0; step < 2; ++step) {
      game.form.Shape1.left += 100;
      game.form.Line1.x1 += 100;
      game.form.Line1.x2 += 100;
      for (Shape& shot : game.form.bullet) shot.left += 150;
      frames.push_back(painter.frameOf(game.form));
    }
    painter.draw(frames[0]);
    output.present();
    std::size_t shown = 0;
    for (auto _ : state) {
      const std::size_t next = 1 - shown;
      if (whole) {
        painter.draw(frames[next]);
        output.present();
      } else {
        const std::vector<PixelRect> areas = changedAreas(frames[shown], frames[next]);
        painter.draw(frames[next], areas);
        output.present(areas);
      }
      shown = next;
    }
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

BENCHMARK_CAPTURE(wholeFrame, Level1, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(wholeFrame, Rocks4096, 4096)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(changedParts, Level1, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(changedParts, Crowd50, 50)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(changedParts, Crowd200, 200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(changedParts, Crowd800, 800)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(playFrames, Crowd50, 50)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(playFrames, Crowd200, 200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(playFrames, Crowd800, 800)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fullScreen, Whole, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fullScreen, ChangedParts, false)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace graviks::platform

BENCHMARK_MAIN();
