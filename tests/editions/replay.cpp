// SPDX-License-Identifier: MIT
// replay EDITION RECORDING: runs a recording of a real game through the headless driver and prints
// what the driver prints, then the state it ends in, also when the recorded game ended itself
// (the driver stops at the end of the program and a `dump` line would never be read).
#include <fstream>
#include <iostream>

#include "editions/edition.h"
#include "platform/headless/driver.h"

int main(int argc, char** argv) {
  const graviks::Edition* edition = argc == 3 ? graviks::findEdition(argv[1]) : nullptr;
  if (edition == nullptr) {
    std::cerr << "usage: replay sound|silent RECORDING\n";
    return 2;
  }
  std::ifstream recording(argv[2]);
  if (!recording) {
    std::cerr << "replay: cannot open " << argv[2] << '\n';
    return 2;
  }
  return graviks::platform::runScript(*edition, recording, std::cout, std::cerr, argv[2], true);
}
