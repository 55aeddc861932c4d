// SPDX-License-Identifier: MIT
// graviks-headless: the game with no window, driven by a script.
#include <unistd.h>

#include <iostream>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "editions/edition.h"
#include "platform/headless/descriptors.h"
#include "platform/headless/driver.h"
#include "script/bad_line.h"

namespace {

// The usage text, printed to standard output by --help and to standard error after every usage
// error.
constexpr std::string_view kUsage =
    "usage: graviks-headless [--edition sound|silent] [SCRIPT]\n"
    "Runs the game with no window: one scripted event a line from SCRIPT (or standard input),\n"
    "printing each effect, and the whole state on 'dump', as one JSON object a line.\n";

// Reports the message and then the usage on standard error, and returns kBadScript, so a bad
// command line exits with the same status as a bad script line.
int usageError(std::string_view message) {
  std::cerr << "graviks-headless: " << message << '\n' << kUsage;
  return graviks::platform::kBadScript;
}

// Prints text that is the whole output (the usage, the version).
int print(std::ostream& out, std::string_view text) {
  out << text;
  out.flush();
  if (out) return 0;
  std::cerr << "graviks-headless: cannot write the output\n";
  return graviks::platform::kWriteFailed;
}

}  // namespace

int main(int argc, char** argv) {
  graviks::headless::DescriptorWriter output(STDOUT_FILENO);
  std::ostream out(&output);
  const graviks::Edition* edition = &graviks::kSoundEdition;
  const char* scriptPath = nullptr;
  bool version = false;
  // Options and the script path may come in any order. --help returns at once, but --version only
  // sets a flag, so an --edition given after it still picks the name printed: "--version --edition
  // silent" prints the silent edition's product name.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") return print(out, kUsage);
    if (arg == "--version") {
      version = true;
    } else if (arg == "--edition") {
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
  if (version) return print(out, std::string(edition->productName) + '\n');
  // Without a script path the script is read from standard input, and errors name it "standard
  // input".
  int fd = STDIN_FILENO;
  std::string name = "standard input";
  if (scriptPath != nullptr) {
    name = "script " + graviks::script::quoted(scriptPath);
    fd = graviks::headless::openForReading(scriptPath);
    if (fd < 0) return usageError("cannot open " + name);
  }
  graviks::headless::DescriptorReader input(fd);
  std::istream script(&input);
  // Bad lines and read errors go to standard error under `name`, and the exit status is
  // runScript's own.
  return graviks::platform::runScript(*edition, script, out, std::cerr, name);
}
