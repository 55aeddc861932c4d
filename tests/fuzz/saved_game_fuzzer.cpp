// SPDX-License-Identifier: MIT
// libFuzzer target: any bytes as a saved game, read by each edition and, when accepted, written
// back and played on (see problemWithSavedGame in harness.h). A refusal is the expected outcome
// for almost every input; crashes, hangs and undefined behaviour stop the fuzzer by themselves.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "tests/fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (const auto problem = graviks::fuzz::problemWithSavedGame(input)) {
    std::fprintf(stderr, "%s\n", problem->c_str());
    std::abort();
  }
  return 0;
}
