#include "platform/sdl/i_system.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <iostream>
#include <string>

#include "game/state/form.h"

namespace graviks::platform {
namespace {

XErrorHandler previousXErrorHandler = nullptr;

int onXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return previousXErrorHandler(display, error);
}

void printUsage(const Edition& edition, std::ostream& out) {
  out << "Usage: " << edition.program << " [--help | --version]\n"
      << "Starts the game in a window. Move the mouse to aim; "
      << (edition.fireButton == MouseButton::kLeft
              ? "the left button fires, the right button flies the ship."
              : "the right button fires, the left button flies the ship.")
      << '\n';
}

}  // namespace

std::optional<int> handleArguments(const Edition& edition, std::span<const char* const> args,
                                   std::ostream& out, std::ostream& err) {
  if (args.empty()) return std::nullopt;
  const std::string_view arg = args.front();
  if (args.size() == 1 && arg == "--version") {
    out << edition.productName << '\n'
        << "Version " << edition.version << '\n'
        << "File version " << edition.fileVersion << '\n'
        << edition.description << '\n';
    if (!edition.comment.empty()) out << edition.comment << '\n';
    return 0;
  }
  if (args.size() == 1 && arg == "--help") {
    printUsage(edition, out);
    return 0;
  }
  err << edition.program << ": unexpected argument '" << arg << "'\n";
  printUsage(edition, err);
  return 2;
}

std::optional<std::string> missingDisplay() {
  const char* name = SDL_GetCurrentVideoDriver();
  const std::string_view driver = name != nullptr ? name : "";
  if (SDL_getenv("SDL_VIDEODRIVER") != nullptr || (driver != "offscreen" && driver != "dummy")) {
    return std::nullopt;
  }
  const char* display = SDL_getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return "no display (DISPLAY is not set)";
  return "no display (cannot reach the X server of DISPLAY=" + std::string(display) + ")";
}

void ignoreMessagesToGoneWindows() {
  previousXErrorHandler = XSetErrorHandler(onXError);
}

OuterSize outerSizeOf(SDL_Window* window) {
  int width = 0, height = 0, top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowSize(window, &width, &height);
  // Fails under no window manager, which draws no frame: the sides stay 0.
  SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right);
  return {static_cast<float>((width + left + right) * kTwipsPerPixel),
          static_cast<float>((height + top + bottom) * kTwipsPerPixel)};
}

void showMessageBox(SDL_Window* window, const Edition& edition, std::string_view prompt) {
  const std::string title(edition.program), message(prompt);
  const SDL_MessageBoxButtonData ok{
      SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"};
  const SDL_MessageBoxData box{0, window, title.c_str(), message.c_str(), 1, &ok, nullptr};
  int pressed = 0;
  // A box that cannot be shown (no file descriptors left, say) must not lose its message: the
  // game-over box holds the only record of the score.
  if (SDL_ShowMessageBox(&box, &pressed) != 0) std::cerr << title << ": " << message << '\n';
}

}  // namespace graviks::platform
