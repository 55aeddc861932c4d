// SPDX-License-Identifier: MIT
#include "platform/sdl/i_main.h"

#include <SDL.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/controls.h"
#include "platform/damage.h"
#include "platform/desktop/args.h"
#include "platform/desktop/desktop_player.h"
#include "platform/desktop/end_signals.h"
#include "platform/desktop/player_folders.h"
#include "platform/desktop/start_step.h"
#include "platform/desktop/waiter.h"
#include "platform/desktop/watch_file.h"
#include "platform/player_game.h"
#include "platform/pointer.h"
#include "platform/runner.h"
#include "platform/scale.h"
#include "platform/sdl/i_box.h"
#include "platform/sdl/i_desktop.h"
#include "platform/sdl/i_display.h"
#include "platform/sdl/i_font.h"
#include "platform/sdl/i_hall.h"
#include "platform/sdl/i_pointer.h"
#include "platform/sdl/i_scores.h"
#include "platform/sdl/i_video.h"
#include "platform/watch.h"
#include "script/bad_line.h"

namespace graviks::platform {
namespace {

// SDL's video, for as long as the program runs. Audio is the wave player's own business, so a
// machine with no sound device still runs the game.
class SdlSession {
 public:
  explicit SdlSession(const Edition& edition) {
    // A game that only waits for the mouse should not keep the screen saver away.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    nameWindowClass(edition);
    // The loop reads the signals that end the program itself (EndSignals).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL would grab the pointer at each press and let it go at each release, round trips to the
    // X server that a storm of clicks made the loop wait seconds for. The game needs no grab: the
    // X server already sends a window the moves of a press that began on it.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    // The game reads no text, so the X input method needs no compose table: parsing the
    // locale's table was a third of SDL_Init's time and half a megabyte. A table the user
    // names is still read, and Wayland's keyboard library, which wants a real file, is left
    // alone.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const bool noComposeTable = std::getenv("XCOMPOSEFILE") == nullptr &&
                                (driver == nullptr || std::string_view(driver) == "x11");
    if (noComposeTable) setenv("XCOMPOSEFILE", "/dev/null", 0);
    std::optional<WaylandWordsHeld> wayland(std::in_place);
    const int initialised = SDL_Init(SDL_INIT_VIDEO);
    if (noComposeTable) unsetenv("XCOMPOSEFILE");
    if (initialised != 0) {
      std::string why = SDL_GetError();
      if (const std::string said = wayland->words(); !said.empty()) why += " (" + said + ")";
      throw StartFailure("the display", why);
    }
    wayland.reset();
    if (std::optional<std::string> why = missingDisplay()) {
      SDL_Quit();
      throw StartFailure("the display", *why);
    }
    // Under X the window's pixels go straight to the server rather than through an OpenGL
    // texture: on a machine without a graphics card that costs a third of the time per frame.
    // Wayland has no such path, so there the texture stays.
    if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11") {
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
  }
  ~SdlSession() { end(); }
  SdlSession(const SdlSession&) = delete;
  SdlSession& operator=(const SdlSession&) = delete;

  void end() {
    if (!running_) return;
    running_ = false;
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

// The window and the game in it, served by one loop on the main thread that waits for the
// display's input, the next tick and the signals that end the program all at once. Draws only
// when what the window shows has changed, at most once per display refresh, and never while
// nobody can see the window.
class Program final : public Port, public DisplayLoss {
 public:
  Program(const Edition& edition, EndSignals& signals, OpenSounds openSounds,
          const PlayOptions& play);
  ~Program() override { shutdown(); }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  [[noreturn]] void run();
  // Plays the checked recording in the window in place of a game (--watch).
  [[noreturn]] void watch(const RecordedGame& game);

  // The game, to be set up for the player before run().
  PlayerGame& game() { return game_; }
  // Games go to the hall of fame from now on, when the player asks or the settings say.
  void useHall(std::unique_ptr<HallPost> hall) {
    hallSlot_ = waiter_.watch(hall->descriptor());
    hall_ = std::make_unique<HallOnScreen>(std::move(hall), runner_, edition_);
  }
  // Where the best scores' screen finds the recordings of the table's games.
  void watchShelf(FolderShelf* shelf) { shelf_ = shelf; }

  OuterSize outerSize() override;
  Frame frameOf(const Form1& form) override {
    Frame frame = painter_->frameOf(form);
    if (watch_ != nullptr) watch_->decorate(frame);
    return frame;
  }
  void show(const Frame& frame, const Frame& shown) override;
  void playSound(std::string_view file) override;
  void messageBox(std::string_view prompt) override;
  // Nothing more can be shown or read: the recording gets its end and the game is kept, and the
  // program ends with status 1, as when it cannot start, without the exit handlers, which would
  // use the display. A display that stopped answering while a signal ended the program was shut
  // by the signals' watcher: the program then ends as the signal would.
  [[noreturn]] void displayLost() override {
    const std::optional<int> signal = signals_.came();
    if (signal) {
      std::cerr << edition_.program
                << ": the display stopped answering: the game ends without it\n";
    } else {
      std::cerr << edition_.program
                << ": the display went away (its X server or Wayland compositor ended)\n";
    }
    runner_.finish();
    runner_.writesDone(Clock::now() + kEndWait);
    std::fflush(stdout);
    if (signal) EndSignals::endBy(*signal);
    std::_Exit(1);
  }
  void runTimers(bool run) override;
  void soundLevel(double gain) override;
  // The best scores as the game ends, for the player who started it from a terminal.
  void showScores(std::string_view table) override { std::cout << table << std::flush; }
  // The window then shows them too, and what the player can do next.
  bool showsScoresScreen() override { return true; }
  void watchAsked(std::string_view name, const std::string* recording) override;
  // The rules' game over, after its box: the runner has finished the game. A watched game's end
  // ends the watch, not the program.
  [[noreturn]] void end() override {
    if (watch_ != nullptr) throw RecordedInput::GameEnded{};
    end(std::nullopt);
  }

 private:
  // One turn of the loop: waits for what comes first, then handles the events that came, the
  // ticks that are due (none while a box is open) and the frame. With a box open the game window
  // is still drawn and can still be closed, but takes no mouse input.
  // The scale the window shows the game at: the desktop's, unless the window would not fit.
  int windowScale() const;
  // The pointer's keys and pads, the window shown and the signals taken over: play or a watch
  // begins.
  void showWindow();
  void step(MessageBox* box);
  void handle(const SDL_Event& e);
  void handleKey(const SDL_KeyboardEvent& e);
  // A key that answers F2's question; false for any other.
  bool answer(const SDL_KeyboardEvent& e);
  bool fullScreen() const;
  void watchKey(const SDL_KeyboardEvent& e);
  // A key on the best scores' screen; false when it is none of the screen's own.
  bool scoresKey(const SDL_KeyboardEvent& e);
  // The runner that shows the window: a watch's from the scores' screen, or the game's.
  GameRunner& shownRunner() { return watchedRunner_ ? *watchedRunner_ : runner_; }
  // Back from a watch to the scores' screen it was started from.
  void endWatchFromScores();
  // With `opened`, the outer size of the window as it opens (--fullscreen), before a window
  // manager has said what frame it gives it.
  void setFullScreen(bool on, std::optional<OuterSize> opened = std::nullopt);
  void leftFullScreen();
  // Draws and presents the frame if it differs from the one on screen and a display refresh has
  // passed since the last one. Returns how long to wait before trying again, if it has to.
  std::optional<Clock::duration> present();
  bool seen() const;
  // Every way the program ends comes here: with the signal that ended it, or none.
  [[noreturn]] void end(std::optional<int> signal);
  void shutdown();

  const Edition& edition_;
  EndSignals& signals_;
  SdlSession sdl_;
  WindowPtr window_;
  RendererPtr renderer_;
  std::optional<FontFile> font_;
  std::unique_ptr<WindowOutput> output_;
  std::unique_ptr<Painter> painter_;
  std::unique_ptr<Sounds> sound_;
  double soundLevel_ = 1;
  PlayerGame game_;
  GameRunner& runner_ = game_.runner();
  std::optional<PointerDevices> pointer_;  // the keyboard's and the gamepads' pointer
  bool showing_ = false;                   // the window has shown the game
  std::optional<TickSchedule> ticks_;      // while the timers run, from the moment the window shows
  std::unique_ptr<TimingLog> timing_ = TimingLog::fromEnvironment();  // null in normal use
  Waiter waiter_;
  std::size_t signalSlot_ = 0;
  std::optional<std::size_t> displaySlot_;  // none: the driver gives no descriptor to wait on
  std::optional<DisplayQueue> displayQueue_;

  bool soundStuck_ = false;         // the wave player's worker did not finish when closed
  bool writesStuck_ = false;        // the store's writes did not finish in time when closed
  std::optional<OuterSize> outer_;  // read once per event: it costs a trip to the X server
  bool damaged_ = true;             // the window lost its contents: draw even an unchanged frame
  bool obscured_ = false;           // another window covers all of it
  // Full screen without a window manager to make it so: where the window was before it covered
  // the screen itself.
  std::optional<SDL_Rect> coveredFrom_;
  bool startFullScreen_ = false;        // --fullscreen
  std::optional<OuterSize> fullOuter_;  // full screen: the outer size the rules read
  // Full screen just left: the window's size then, which it keeps until the display has given it
  // its own back, and the outer size the rules read until then.
  struct Leaving {
    int w, h;
    OuterSize outer;
  };
  std::optional<Leaving> leaving_;
  Clock::duration refresh_ = std::chrono::microseconds(16667);
  Clock::time_point nextPresent_{};
  std::optional<Clock::duration> redrawIn_;
  WatchPlayer* watch_ = nullptr;         // while a recording is watched
  RecordedInput* watchInput_ = nullptr;  // likewise
  bool watchEnded_ = false;
  std::unique_ptr<HallOnScreen> hall_;  // with a hall of fame only
  std::optional<std::size_t> hallSlot_;
  // A watch from the best scores' screen, on a runner of its own, so that the game ended stays
  // as it stood under the screen.
  FolderShelf* shelf_ = nullptr;
  std::optional<RecordedGame> watched_;
  std::optional<RecordedInput> watchedInput_;
  std::optional<GameRunner> watchedRunner_;
  std::optional<WatchPlayer> watchedPlayer_;
  std::optional<Clock::time_point> watchedEnd_;  // when the watch ended
};

// Without a display descriptor to wait on, the loop looks for input this often.
constexpr auto kInputPollWithoutDisplay = std::chrono::milliseconds(10);

Program::Program(const Edition& edition, EndSignals& signals, OpenSounds openSounds,
                 const PlayOptions& play)
    : edition_(edition), signals_(signals), sdl_(edition), game_(edition, *this) {
  window_ = startStep("the game window", [&] {
    WindowPtr window = createGameWindow(edition_);
    if (!window) throw std::runtime_error(SDL_GetError());
    return window;
  });
  onDisplayLoss(window_.get(), *this);
  const int scale = windowScale();
  scaleGameWindow(window_.get(), scale);
  // A frame this small is cheap to draw in software, and the window then shows exactly the
  // pixels that drawing into a surface gives.
  renderer_ = startStep("the renderer", [&] {
    RendererPtr renderer(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!renderer) throw std::runtime_error(SDL_GetError());
    return renderer;
  });
  output_ = std::make_unique<WindowOutput>(window_.get(), renderer_.get(), scale);
  font_ = findFont(kLabelFontFamily, kLabelFontPixels);
  painter_ =
      startStep("the pictures", [&] { return std::make_unique<Painter>(renderer_.get(), font_); });
  if (!painter_->fontError().empty()) throw StartFailure("the labels' font", painter_->fontError());
  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(window_.get(), &mode) == 0 && mode.refresh_rate > 0) {
    refresh_ = std::chrono::microseconds(1000000 / mode.refresh_rate);
  }
  if (edition_.sounds && openSounds != nullptr) {
    sound_ = startStep("the sound player", openSounds);
  }
  // Full screen from the start for the rules, the window once it has shown a frame.
  startFullScreen_ = play.fullScreen;
  if (startFullScreen_) fullOuter_ = kDefaultOuterSize;
  signalSlot_ = waiter_.watch(signals_.descriptor());
  if (const std::optional<int> display = displayDescriptor(window_.get())) {
    signals_.cutOffWhenStuck(*display);
    displaySlot_ = waiter_.watch(*display);
    displayQueue_.emplace(window_.get());
  }
  watchCovering(window_.get());
}

int Program::windowScale() const {
  const int asked = desktopScaleOf(window_.get());
  // The client area fits the screen's work area: at a scale too large for it the status line
  // lay below the screen, or the window's pixels took gigabytes.
  const SDL_Rect area =
      workAreaOf(window_.get()).value_or(SDL_Rect{0, 0, kLargestWindowSide, kLargestWindowSide});
  const int scale = fittingScale(asked, std::min(area.w, kLargestWindowSide),
                                 std::min(area.h, kLargestWindowSide));
  if (scale < asked) {
    std::cerr << edition_.program << ": the desktop asks for scale " << asked << "; the game shows"
              << " at scale " << scale << ", the largest at which its window fits the screen's "
              << area.w << " x " << area.h << " pixels\n";
  }
  return scale;
}

void Program::showWindow() {
  // The player's keys for the pointer are settings, in force by now.
  std::vector<std::string> keyMessages;
  PointerKeys keys = PointerKeys::fromLines(runner_.settings().keyLines, keyMessages);
  for (const std::string& message : keyMessages) {
    std::cerr << edition_.program << ": " << message << '\n';
  }
  pointer_.emplace(runner_, std::move(keys));
  // The start leaves freed blocks inside the heap (the rock picture decoded and converted, a
  // texture made only to learn its format, fontconfig's configuration): about 100 KiB of whole
  // pages that the C library would otherwise keep for as long as the game runs.
  malloc_trim(0);
  signals_.handOver();
  SDL_ShowWindow(window_.get());
}

void Program::run() {
  showWindow();
  runner_.start();
  showing_ = true;
  if (!runner_.paused()) ticks_.emplace(intervalsOf(edition_), Clock::now());
  for (;;) step(nullptr);
}

void Program::watch(const RecordedGame& game) {
  RecordedInput input;
  watchInput_ = &input;
  // A watch keeps nothing: no recording, no kept game, no best score.
  runner_.recordNothing();
  showWindow();
  showing_ = true;
  WatchPlayer player(game, runner_, input, intervalsOf(edition_), Clock::now());
  player.ticked = [this](Timer timer, Clock::time_point due) {
    if (timing_) timing_->tick(timer, due, Clock::now());
  };
  watch_ = &player;
  for (;;) step(nullptr);
}

void Program::runTimers(bool run) {
  if (!run) {
    ticks_.reset();
  } else if (showing_) {
    // Afresh: the time the game stood is not made up for.
    ticks_.emplace(intervalsOf(edition_), Clock::now());
  }
}

void Program::soundLevel(double gain) {
  soundLevel_ = gain;
  if (sound_) sound_->setLevel(gain);
}

bool Program::fullScreen() const {
  return coveredFrom_ || (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Program::setFullScreen(bool on, std::optional<OuterSize> opened) {
  const bool was = fullScreen();
  if (on == was) return;
  // What full screen shows and the rules read: the field and the outer size the window had.
  const PixelRect field = output_->field();
  const OuterSize outer = opened ? *opened : outerSize();
  if (coveredFrom_) {
    uncoverScreen(window_.get(), *coveredFrom_);
    coveredFrom_.reset();
  } else if (on && !windowManagerFillsScreen(window_.get())) {
    coveredFrom_ = coverScreen(window_.get());
    if (!coveredFrom_) std::cerr << edition_.program << ": full screen: no screen to cover\n";
  } else if (SDL_SetWindowFullscreen(window_.get(), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    // The desktop's full screen: the screen's own mode, no change of resolution.
    std::cerr << edition_.program << ": full screen: " << SDL_GetError() << '\n';
  }
  if (fullScreen() != was) {
    if (on) {
      fullOuter_ = outer;
      output_->fillScreen(field);
    } else {
      leftFullScreen();
    }
  } else if (on) {
    // Refused: the window's own size, as it shows.
    fullOuter_.reset();
  }
  outer_.reset();
  damaged_ = true;
}

void Program::leftFullScreen() {
  // The window takes its size back a moment later, when the display says so: until then it
  // still has the screen's, which the rules must not read.
  int w = 0, h = 0;
  SDL_GetWindowSize(window_.get(), &w, &h);
  if (fullOuter_) leaving_ = Leaving{w, h, *fullOuter_};
  fullOuter_.reset();
  output_->fillScreen(std::nullopt);
}

void Program::step(MessageBox* box) {
  // Drawing and the handlers can read the display's input into its library's hands without the
  // descriptor showing it: look before sleeping.
  if (!displayQueue_ || displayQueue_->mayHoldInput()) SDL_PumpEvents();
  if (!SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
    std::optional<Clock::time_point> until;
    const auto sooner = [&](Clock::time_point t) { until = until ? std::min(*until, t) : t; };
    const bool ticking = !box && ticks_;
    if (ticking) sooner(ticks_->next());
    if (watch_ != nullptr && !box) {
      if (const std::optional<Clock::time_point> next = watch_->next()) sooner(*next);
      if (watchedEnd_) sooner(*watchedEnd_ + kBoxShown);
    }
    if (redrawIn_) {
      // In play a tick comes every few milliseconds: the frame held back for the refresh waits
      // for a tick that follows soon after, and shows that tick's changes too, one wake-up instead
      // of two. Half a refresh at most: the aim line must keep up with the mouse.
      const Clock::time_point due = Clock::now() + *redrawIn_;
      if (!ticking || ticks_->next() > due + refresh_ / 2) sooner(due);
    }
    if (!displaySlot_) sooner(Clock::now() + kInputPollWithoutDisplay);
    if (const std::optional<Clock::time_point> at = pointer_->wakeAt(refresh_)) sooner(*at);
    // The word for a setting leaves the field on time, in a pause too.
    if (const std::optional<Clock::time_point> at = runner_.sayingUntil()) sooner(*at);
    waiter_.waitUntil(until);
    if (waiter_.ready(signalSlot_)) {
      if (const std::optional<int> s = signals_.take()) end(s);
    }
    // The display's queue was empty before the wait: a wake-up for a tick reads nothing.
    if (!displaySlot_ || waiter_.ready(*displaySlot_)) SDL_PumpEvents();
  }
  pointer_->read(Clock::now());
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    if (box && box->take(e)) {
      if (box->closed()) break;
      continue;
    }
    handle(e);
  }
  if (watch_ == nullptr) pointer_->step(Clock::now());
  if (!box && ticks_) {
    runner_.runDueTicks(*ticks_, [this](Timer timer, Clock::time_point due) {
      outer_.reset();
      if (timing_) timing_->tick(timer, due, Clock::now());
    });
  }
  if (watch_ != nullptr && !box) {
    watch_->runDue(Clock::now());
    if (watchedRunner_) {
      // From the scores' screen the end shows as long as a box's text, then the screen.
      if (watch_->ended() && !watchedEnd_) watchedEnd_ = Clock::now();
      if (watchedEnd_ && Clock::now() >= *watchedEnd_ + kBoxShown) endWatchFromScores();
    } else if (watch_->ended() && !watchEnded_) {
      // Said on the window and, for whoever started the watch from a terminal, here.
      watchEnded_ = true;
      std::cout << edition_.program << ": the recording has ended\n" << std::flush;
    }
  }
  if (hall_) hall_->update(hallSlot_ && waiter_.ready(*hallSlot_));
  redrawIn_ = present();
}

void Program::handle(const SDL_Event& e) {
  outer_.reset();
  switch (e.type) {
    case SDL_QUIT:
      if (displayGone(window_.get())) displayLost();
      end(std::nullopt);
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          end(std::nullopt);
        // A resized window gets new pixels that show nothing yet; one that comes back from
        // hiding was not drawn meanwhile.
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
          damaged_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_SYSWMEVENT:
      if (const std::optional<bool> covered = fullyCovered(*e.syswm.msg)) {
        obscured_ = *covered;
        damaged_ = true;
      }
      break;
    // With a box open the runner drops what the mouse does to the game window.
    case SDL_MOUSEMOTION: {
      // A watched game's mouse is the recording's; full screen's bars are no part of the field.
      if (watch_ != nullptr) break;
      const std::optional<std::pair<float, float>> at = output_->twipsOf(e.motion.x, e.motion.y);
      if (!at) break;
      pointer_->mouseMoved(static_cast<int>(at->first) / kTwipsPerPixel,
                           static_cast<int>(at->second) / kTwipsPerPixel);
      runner_.mouseMove(at->first, at->second);
      break;
    }
    case SDL_TEXTINPUT:
      if (hall_) hall_->event(e);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // The hall's name field takes every key while it is open.
      if (hall_ && watch_ == nullptr && hall_->event(e)) break;
      if (watch_ != nullptr) {
        if (e.type == SDL_KEYDOWN) watchKey(e.key);
        break;
      }
      if (e.type == SDL_KEYDOWN && runner_.onScoresScreen() && scoresKey(e.key)) break;
      // While F2 asks, Enter and Escape answer, Enter before the pointer's fly key.
      if (e.type == SDL_KEYDOWN && runner_.asking() && answer(e.key)) break;
      // The pointer's keys first: Shift and the arrows are theirs, held and let go.
      if (pointer_->key(e.key)) break;
      if (e.type == SDL_KEYDOWN) handleKey(e.key);
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (watch_ != nullptr) break;
      if (const std::optional<std::pair<float, float>> at =
              output_->twipsOf(e.button.x, e.button.y)) {
        runner_.mouseDown(mouseButton(e.button.button), at->first, at->second);
      }
      break;
    default:
      // A watched game's pad is the recording's too.
      if (watch_ == nullptr) pointer_->controller(e);
      break;
  }
}

bool Program::answer(const SDL_KeyboardEvent& e) {
  if (e.repeat != 0) return false;
  switch (e.keysym.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      runner_.answer(true);
      return true;
    case SDLK_ESCAPE:
      runner_.answer(false);
      return true;
    default:
      return false;
  }
}

void Program::handleKey(const SDL_KeyboardEvent& e) {
  // A key held down acts once; a modifier alone (Alt of Alt+Tab, say) is no key of the player's.
  if (e.repeat != 0) return;
  if (e.keysym.scancode >= SDL_SCANCODE_LCTRL && e.keysym.scancode <= SDL_SCANCODE_RGUI) return;
  const bool fullScreen = this->fullScreen();
  switch (e.keysym.sym) {
    case SDLK_p:
    case SDLK_PAUSE:
      runner_.key(Key::kPause);
      break;
    case SDLK_F1:
      runner_.key(Key::kControls);
      break;
    case SDLK_F2:
      runner_.key(Key::kNewGame);
      break;
    case SDLK_F11:
      setFullScreen(!fullScreen);
      runner_.fullScreen(this->fullScreen());
      break;
    case SDLK_ESCAPE:
      if (fullScreen) {
        setFullScreen(false);
        runner_.fullScreen(this->fullScreen());
      } else {
        runner_.otherKey();
      }
      break;
    case SDLK_m:
      runner_.key(Key::kSoundOnOff);
      break;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
      runner_.key(Key::kVolumeDown);
      break;
    // Plus shares its key with = on many keyboards.
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS:
      runner_.key(Key::kVolumeUp);
      break;
    default:
      runner_.otherKey();
      break;
  }
}

void Program::watchKey(const SDL_KeyboardEvent& e) {
  if (e.repeat != 0) return;
  const bool fullScreen = this->fullScreen();
  std::optional<WatchPlayer::Key> key;
  switch (e.keysym.sym) {
    case SDLK_SPACE:
    case SDLK_p:
    case SDLK_PAUSE:
      key = WatchPlayer::Key::kPause;
      break;
    case SDLK_PERIOD:
    case SDLK_KP_PERIOD:
      key = WatchPlayer::Key::kStep;
      break;
    case SDLK_1:
    case SDLK_KP_1:
      key = WatchPlayer::Key::kSpeed1;
      break;
    case SDLK_2:
    case SDLK_KP_2:
      key = WatchPlayer::Key::kSpeed2;
      break;
    case SDLK_4:
    case SDLK_KP_4:
      key = WatchPlayer::Key::kSpeed4;
      break;
    case SDLK_8:
    case SDLK_KP_8:
      key = WatchPlayer::Key::kSpeed8;
      break;
    case SDLK_F11:
      setFullScreen(!fullScreen);
      shownRunner().fullScreen(this->fullScreen());
      break;
    case SDLK_ESCAPE:
      key = WatchPlayer::Key::kStop;
      break;
    default:
      break;
  }
  if (key && !watch_->key(*key, Clock::now())) {
    if (!watchedRunner_) end(std::nullopt);
    endWatchFromScores();
  }
}

bool Program::scoresKey(const SDL_KeyboardEvent& e) {
  const std::optional<GameRunner::ScoresKey> key = scoresKeyOf(e.keysym.sym);
  if (!key) return false;
  if (e.repeat != 0) return true;
  // Escape leaves full screen first, as in a game.
  if (e.keysym.sym == SDLK_ESCAPE && fullScreen()) {
    setFullScreen(false);
    return true;
  }
  runner_.scoresKey(*key);
  return true;
}

void Program::watchAsked(std::string_view name, const std::string* recording) {
  try {
    watched_ =
        readRecording(edition_, recording != nullptr ? *recording : shelvedRecording(shelf_, name));
  } catch (const BadRecording& bad) {
    const std::string what = recording != nullptr ? "this game" : std::string(name);
    std::cerr << edition_.program << ": cannot watch " << what << ": " << bad.message << '\n';
    runner_.scoresNotice("Cannot watch: " + bad.message);
    return;
  }
  watchedInput_.emplace();
  watchInput_ = &*watchedInput_;
  watchedRunner_.emplace(edition_, *this);
  // A watch keeps nothing: no recording, no kept game, no best score.
  watchedRunner_->recordNothing();
  watchedPlayer_.emplace(*watched_, *watchedRunner_, *watchedInput_, intervalsOf(edition_),
                         Clock::now());
  watchedPlayer_->escapeAtEnd = "Escape: back to the best scores";
  watchedPlayer_->ticked = [this](Timer timer, Clock::time_point due) {
    if (timing_) timing_->tick(timer, due, Clock::now());
  };
  watch_ = &*watchedPlayer_;
  damaged_ = true;
}

void Program::endWatchFromScores() {
  watch_ = nullptr;
  watchInput_ = nullptr;
  watchedPlayer_.reset();
  watchedRunner_.reset();
  watchedInput_.reset();
  watched_.reset();
  watchedEnd_.reset();
  outer_.reset();
  damaged_ = true;
}

bool Program::seen() const {
  return !obscured_ &&
         (SDL_GetWindowFlags(window_.get()) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

std::optional<Clock::duration> Program::present() {
  // Nothing is drawn that nobody sees; the window is drawn whole when it shows again.
  if (!seen()) {
    damaged_ = true;
    return std::nullopt;
  }
  // A window manager may end full screen itself.
  if (output_->fillsScreen() && !fullScreen()) leftFullScreen();
  if (output_->fit()) damaged_ = true;
  if (!output_->drawable()) return std::nullopt;
  const bool watchChanged = watch_ != nullptr && watch_->takeChanged();
  // At most one frame a display refresh.
  const Clock::time_point now = Clock::now();
  const bool done = shownRunner().present(damaged_ || watchChanged, now >= nextPresent_, now);
  // --fullscreen once the window has shown a frame: weston, asked before, showed the window's
  // first size centred on the screen, a part of the field in it.
  if (startFullScreen_ && showing_) {
    startFullScreen_ = false;
    setFullScreen(true, kDefaultOuterSize);
  }
  if (done) return std::nullopt;
  return nextPresent_ - now;
}

void Program::show(const Frame& frame, const Frame& shown) {
  const Clock::time_point now = Clock::now();
  if (damaged_) {
    painter_->draw(frame);
    output_->present();
  } else {
    // The window keeps the frame on screen: only what changed is drawn again.
    const std::vector<PixelRect> areas = changedAreas(shown, frame);
    painter_->draw(frame, areas);
    output_->present(areas);
  }
  if (timing_) timing_->present(now, Clock::now());
  damaged_ = false;
  nextPresent_ = now + refresh_;
}

OuterSize Program::outerSize() {
  // A watched game reads the sizes its recording says.
  if (watchInput_ != nullptr) return watchInput_->outer;
  // Full screen the rules read the window's size as it was: the same game, only larger.
  if (fullOuter_) return *fullOuter_;
  if (leaving_) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_.get(), &w, &h);
    if (w == leaving_->w && h == leaving_->h) return leaving_->outer;
    leaving_.reset();
  }
  if (!outer_) outer_ = outerSizeOf(window_.get(), output_->scale());
  return *outer_;
}

void Program::playSound(std::string_view file) {
  // Sound off: the worker need not even wake.
  if (sound_ && soundLevel_ > 0) sound_->play(file);
}

void Program::messageBox(std::string_view prompt) {
  if (watch_ != nullptr) {
    watchInput_->boxShown();
    watch_->boxShown(prompt, Clock::now());
    return;
  }
  // What the handlers have changed so far is shown first: the second level-change box comes over
  // the new level, not the old one.
  nextPresent_ = {};
  present();
  std::optional<MessageBox> box;
  try {
    box.emplace(window_.get(), output_->scale(), edition_.program, prompt, font_);
  } catch (const std::exception& e) {
    // The player must still learn what the box had to say.
    std::cerr << edition_.program << ": " << prompt << '\n'
              << edition_.program << ": (the message box could not be shown: " << e.what() << ")\n";
    return;
  }
  while (!box->closed()) step(&*box);
  box.reset();
  // What the mouse did to the window just before the box closed is dropped, not acted on late.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_MOUSEMOTION, SDL_MOUSEWHEEL);
  damaged_ = true;
}

void Program::end(std::optional<int> signal) {
  shutdown();
  if (signal) EndSignals::endBy(*signal);
  if (soundStuck_ || writesStuck_) {
    // Exit handlers could wait on the sound system the worker is stuck in, and so could flushing
    // every stream: SDL's disk driver holds its file's lock while it waits in a write. A writer
    // still in a disk's hands goes with the process: its files are replaced whole or not at all.
    // Only the program's own output is flushed.
    std::fflush(stdout);
    std::_Exit(0);
  }
  std::exit(0);
}

void Program::shutdown() {
  runner_.finish();
  // A game handed to the hall's sender is in the outbox by now; a request in flight is cut short
  // and its game stays there for the next run.
  hall_.reset();
  // Its gamepads close before SDL does.
  pointer_.reset();
  ticks_.reset();
  timing_.reset();
  // The window goes at once, whatever the sound device does.
  painter_.reset();
  output_.reset();
  renderer_.reset();
  window_.reset();
  if (sound_ && !sound_->close()) soundStuck_ = true;
  sound_.reset();
  // SDL closes the display's connection, whose number another file may take next: the watcher of
  // the signals must not shut that one. What the program keeps is written by now.
  signals_.cutOffWhenStuck(-1);
  // Shutting SDL down would wait for the stuck worker's device.
  if (!soundStuck_) sdl_.end();
  // The window has gone: the last writes get a moment, never a lock held elsewhere for good.
  if (!runner_.writesDone(Clock::now() + kEndWait)) writesStuck_ = true;
}

// --watch FILE: the recording is checked whole before the window opens; the watch writes
// nothing the game keeps.
int watchRecording(const Edition& edition, const PlayOptions& play, OpenSounds openSounds) {
  std::optional<RecordedGame> game;
  try {
    game = readRecordingFile(edition, play.watch);
  } catch (const BadRecording& bad) {
    std::cerr << edition.program << ": cannot watch " << script::quoted(play.watch) << ": "
              << bad.message << '\n';
    return 1;
  }
  // The sound's setting holds for a watch too.
  std::optional<FolderStore> settings =
      playerStore(edition.program, std::cerr, PlayerFolder::kConfig);
  std::optional<EndSignals> signals;
  std::optional<Program> program;
  try {
    startStep("the signals", [&] { signals.emplace(); });
    program.emplace(edition, *signals, openSounds, play);
  } catch (const std::exception& e) {
    std::cerr << edition.program << ": cannot start: " << e.what() << '\n';
    return 1;
  }
  if (settings) program->game().runner().settingsIn(*settings);
  program->watch(*game);
}

}  // namespace

int runProgram(const Edition& edition, std::span<const char* const> args, OpenSounds openSounds) {
  PlayOptions play;
  if (const std::optional<int> status =
          handleArguments(edition, args, std::cout, std::cerr, play)) {
    return *status;
  }
  if (play.watch != nullptr) return watchRecording(edition, play, openSounds);
  // Declared first, so that the program and the keeper, whose writer may still write to the
  // player's stores as it goes, go before them.
  DesktopPlayer player(edition, std::cerr);
  std::optional<EndSignals> signals;
  std::optional<Program> program;
  try {
    // Before any thread starts: every thread inherits the block of the ending signals.
    startStep("the signals", [&] { signals.emplace(); });
    program.emplace(edition, *signals, openSounds, play);
  } catch (const std::exception& e) {
    std::cerr << edition.program << ": cannot start: " << e.what() << '\n';
    return 1;
  }
  if (const std::optional<int> status = player.setUp(program->game(), play)) return *status;
  program->watchShelf(player.shelf());
  if (std::unique_ptr<HallPost> hall =
          openHall(edition, play.hall, program->game().runner().settings(), std::cerr)) {
    program->useHall(std::move(hall));
  }
  program->run();
}

}  // namespace graviks::platform
