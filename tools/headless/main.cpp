// graviks-headless: the game with no window, driven by a script.
#include <fstream>
#include <iostream>
#include <string_view>

#include "editions/edition.h"
#include "script/driver.h"
#include "script/script.h"

namespace {

// Printed in full after every usage error, and alone on --help.
constexpr std::string_view kUsage =
    "usage: graviks-headless [--edition sound|silent] [SCRIPT]\n"
    "Runs the game with no window: one scripted event a line from SCRIPT (or standard input),\n"
    "printing each effect, and the whole state on 'dump', as one JSON object a line.\n";

// Reports a command-line problem on standard error and returns the bad-script exit code, so the
// process exits with that status.
int usageError(std::string_view message) {
  std::cerr << "graviks-headless: " << message << '\n' << kUsage;
  return graviks::script::kBadScript;
}

}  // namespace

int main(int argc, char** argv) {
  // Stops syncing the C++ standard streams with C stdio; this has to come before any I/O on them.
  std::ios::sync_with_stdio(false);
  // The sound edition is used when no --edition is given.
  const graviks::Edition* edition = &graviks::kSoundEdition;
  const char* scriptPath = nullptr;
  bool version = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      std::cout << kUsage;
      return 0;
    }
    // The version is printed only after the loop, so a later --edition still picks which product
    // name is shown, and any argument error still takes precedence.
    if (arg == "--version") {
      version = true;
    } else if (arg == "--edition") {
      // Keeps argv[++i] below from reading past the last argument.
      if (i + 1 == argc) return usageError("--edition needs a value (sound or silent)");
      edition = graviks::findEdition(argv[++i]);
      if (edition == nullptr) {
        return usageError("unknown edition " + graviks::script::quoted(argv[i]));
      }
    } else if (arg.size() > 1 && arg.front() == '-') {
      return usageError("unknown option " + graviks::script::quoted(arg));
    } else if (scriptPath != nullptr) {
      return usageError("more than one script given");
    } else {
      scriptPath = argv[i];
    }
  }
  if (version) {
    std::cout << edition->productName << '\n';
    return 0;
  }
  if (scriptPath == nullptr) {
    return graviks::script::runScript(*edition, std::cin, std::cout, std::cerr, "standard input");
  }
  const std::string name = "script " + graviks::script::quoted(scriptPath);
  std::ifstream script(scriptPath);
  // A script that cannot be opened is reported like a usage error, with the same exit code.
  if (!script) return usageError("cannot open " + name);
  return graviks::script::runScript(*edition, script, std::cout, std::cerr, name);
}
