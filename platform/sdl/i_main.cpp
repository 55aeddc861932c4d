#include "platform/sdl/i_main.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/aim/orders.h"
#include "game/flight/flight.h"
#include "game/rocks/rocks.h"
#include "game/shots/shots.h"
#include "game/state/game.h"
#include "game/state/random.h"
#include "platform/damage.h"
#include "platform/sdl/i_font.h"
#include "platform/sdl/i_sound.h"
#include "platform/sdl/i_system.h"
#include "platform/sdl/i_timer.h"
#include "platform/sdl/i_video.h"
#include "script/script.h"

namespace graviks::platform {
namespace {

// SDL's video, for as long as the program runs. Audio is the wave player's own business, so a
// machine with no sound device still runs the game.
class SdlSession {
 public:
  SdlSession() {
    // A game that only waits for the mouse should not keep the screen saver away.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The window's pixels go straight to the X server rather than through an OpenGL texture: on a
    // machine without a graphics card that costs a third of the time per frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    ignoreMessagesToGoneWindows();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) throw std::runtime_error(SDL_GetError());
    if (std::optional<std::string> why = missingDisplay()) {
      SDL_Quit();
      throw std::runtime_error(*why);
    }
  }
  ~SdlSession() { end(); }
  SdlSession(const SdlSession&) = delete;
  SdlSession& operator=(const SdlSession&) = delete;

  void end() {
    if (!running_) return;
    running_ = false;
    IMG_Quit();
    SDL_Quit();
  }

 private:
  bool running_ = true;
};

// The game's name for an SDL button; buttons past the side ones share the second side button's.
MouseButton mouseButton(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return MouseButton::kLeft;
    case SDL_BUTTON_RIGHT:
      return MouseButton::kRight;
    case SDL_BUTTON_MIDDLE:
      return MouseButton::kMiddle;
    case SDL_BUTTON_X1:
      return MouseButton::kX1;
    default:
      return MouseButton::kX2;
  }
}

float twips(Sint32 pixels) {
  return static_cast<float>(pixels * kTwipsPerPixel);
}

// The window and the game in it. Draws only when what the window shows has changed, and at most
// once per display refresh.
class Program final : public Host {
 public:
  explicit Program(const Edition& edition);
  ~Program() override { shutdown(); }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  [[noreturn]] void run();

  // Applies a fixture file of `set` lines to the loaded game; returns what went wrong, if anything.
  std::string applyFixture(const std::string& path) {
    return script::applyFixtureFile(game_, path);
  }

  float random() override { return random_.next(); }
  OuterSize outerSize() override;
  void playSound(std::string_view file) override;
  void messageBox(std::string_view prompt) override;
  [[noreturn]] void endProgram() override;

 private:
  void handle(const SDL_Event& e);
  void tick(TimerId timer);
  // Draws and presents the frame if it differs from the one on screen and a display refresh has
  // passed since the last one. Returns how long to wait before trying again, if it has to.
  std::optional<Clock::duration> present();
  void shutdown();

  const Edition& edition_;
  SdlSession sdl_;
  WindowPtr window_;
  RendererPtr renderer_;
  std::unique_ptr<Painter> painter_;
  std::unique_ptr<WavePlayer> sound_;
  RandomSource random_;
  Game game_;
  std::unique_ptr<TickThread> ticks_;
  std::unique_ptr<TimingLog> timing_ = TimingLog::fromEnvironment();  // null in normal use

  std::optional<OuterSize> outer_;  // read once per event: it costs a trip to the X server
  Frame shown_;
  bool damaged_ = true;  // the window lost its contents: draw even an unchanged frame
  Clock::duration refresh_ = std::chrono::microseconds(16667);
  Clock::time_point nextPresent_{};
};

Program::Program(const Edition& edition) : edition_(edition), game_(edition, *this) {
  window_ = createGameWindow(edition_);
  if (!window_) throw std::runtime_error(SDL_GetError());
  // A frame this small is cheap to draw in software, and the window then shows exactly the
  // pixels that drawing into a surface gives.
  renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
  if (!renderer_) throw std::runtime_error(SDL_GetError());
  painter_ =
      std::make_unique<Painter>(renderer_.get(), findFont(kLabelFontFamily, kLabelFontPixels));
  if (!painter_->fontError().empty()) {
    std::cerr << edition_.program << ": the labels show no text: " << painter_->fontError() << '\n';
  }
  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(window_.get(), &mode) == 0 && mode.refresh_rate > 0) {
    refresh_ = std::chrono::microseconds(1000000 / mode.refresh_rate);
  }
  if (edition_.sounds) sound_ = std::make_unique<WavePlayer>();
  Form_Load(game_);
}

void Program::run() {
  SDL_ShowWindow(window_.get());
  ticks_ = std::make_unique<TickThread>(intervalsOf(edition_));
  std::optional<Clock::duration> redrawIn;
  for (;;) {
    SDL_Event e;
    bool got = false;
    if (redrawIn) {
      const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*redrawIn).count();
      got = SDL_WaitEventTimeout(&e, static_cast<int>(ms)) == 1;
    } else {
      got = SDL_WaitEvent(&e) == 1;
    }
    if (got) {
      handle(e);
      while (SDL_PollEvent(&e) == 1) handle(e);
    }
    redrawIn = present();
  }
}

void Program::handle(const SDL_Event& e) {
  outer_.reset();
  Clock::time_point deadline;
  if (const std::optional<TimerId> timer = ticks_->take(e, &deadline)) {
    if (timing_) timing_->tick(*timer, deadline, Clock::now());
    tick(*timer);
    return;
  }
  switch (e.type) {
    case SDL_QUIT:
      endProgram();
    case SDL_WINDOWEVENT:
      // A resized window gets new pixels that show nothing yet.
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        damaged_ = true;
      }
      break;
    case SDL_MOUSEMOTION:
      routeMouseMove(game_, twips(e.motion.x), twips(e.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
      routeMouseDown(game_, mouseButton(e.button.button), twips(e.button.x), twips(e.button.y));
      break;
    default:
      break;
  }
}

void Program::tick(TimerId timer) {
  switch (timer) {
    case kMoveRocks:
      MoveRocks_Timer(game_);
      break;
    case kTmrFire:
      tmrFire_Timer(game_);
      break;
    case kTimer1:
      Timer1_Timer(game_);
      break;
  }
}

std::optional<Clock::duration> Program::present() {
  Frame frame = painter_->frameOf(game_.form);
  if (!damaged_ && frame == shown_) return std::nullopt;
  const Clock::time_point now = Clock::now();
  if (now < nextPresent_) return nextPresent_ - now;
  if (damaged_) {
    painter_->draw(frame);
    SDL_RenderPresent(renderer_.get());
  } else {
    // The software renderer draws into the window's own pixels, which keep the frame on screen:
    // only what changed is drawn again and sent to the X server.
    const std::vector<PixelRect> areas = changedAreas(shown_, frame);
    painter_->draw(frame, areas);
    SDL_RenderFlush(renderer_.get());
    std::vector<SDL_Rect> rects(areas.size());
    std::transform(areas.begin(), areas.end(), rects.begin(), toSdl);
    SDL_UpdateWindowSurfaceRects(window_.get(), rects.data(), static_cast<int>(rects.size()));
  }
  if (timing_) timing_->present(now, Clock::now());
  shown_ = std::move(frame);
  damaged_ = false;
  nextPresent_ = now + refresh_;
  return std::nullopt;
}

OuterSize Program::outerSize() {
  if (!outer_) outer_ = outerSizeOf(window_.get());
  return *outer_;
}

void Program::playSound(std::string_view file) {
  if (sound_) sound_->play(file);
}

void Program::messageBox(std::string_view prompt) {
  // The box holds up the loop that draws, so what the handlers have changed so far is shown first:
  // the second level-change box comes over the new level, not the old one.
  nextPresent_ = {};
  present();
  showMessageBox(window_.get(), edition_, prompt);
  // The box is modal: what the mouse did to the window meanwhile is dropped, not acted on late.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_MOUSEMOTION, SDL_MOUSEWHEEL);
  damaged_ = true;
}

void Program::endProgram() {
  shutdown();
  std::exit(0);
}

void Program::shutdown() {
  ticks_.reset();
  timing_.reset();
  sound_.reset();
  painter_.reset();
  renderer_.reset();
  window_.reset();
  sdl_.end();
}

}  // namespace

int runProgram(const Edition& edition, std::span<const char* const> args) {
  if (const std::optional<int> status = handleArguments(edition, args, std::cout, std::cerr)) {
    return *status;
  }
  std::optional<Program> program;
  try {
    program.emplace(edition);
  } catch (const std::exception& e) {
    std::cerr << edition.program << ": cannot open the game window: " << e.what() << '\n';
    return 1;
  }
  // Window tests start the game in a state of their choosing; in normal use this is unset.
  if (const char* fixture = std::getenv("GRAVIKS_TEST_FIXTURE")) {
    if (const std::string error = program->applyFixture(fixture); !error.empty()) {
      std::cerr << edition.program << ": test fixture: " << error << '\n';
      return 2;
    }
  }
  program->run();
}

}  // namespace graviks::platform
