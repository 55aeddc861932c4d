// SPDX-License-Identifier: MIT
// libFuzzer target: any bytes as a whole script of the headless driver, run on both editions
// with its costs bounded (see harness.h). A run that breaks a rule of the driver's output stops
// the fuzzer with what went wrong; crashes, hangs and undefined behaviour stop it by themselves.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "tests/fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (const auto problem = graviks::fuzz::problemWith(graviks::fuzz::bounded(input))) {
    std::fprintf(stderr, "%s\n", problem->c_str());
    std::abort();
  }
  return 0;
}
