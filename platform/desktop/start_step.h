// SPDX-License-Identifier: MIT
// The steps of a program's start, each of which names itself when it fails.
#pragma once

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

namespace graviks::platform {

// What starting the program failed at, and why.
class StartFailure : public std::runtime_error {
 public:
  StartFailure(const std::string& what, const std::string& why)
      : std::runtime_error(what + ": " + why) {}
};

// Runs one step of starting the program; a failure in it names the step.
template <typename Step>
auto startStep(const char* what, Step step) {
  try {
    return step();
  } catch (const StartFailure&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw StartFailure(what, "out of memory");
  } catch (const std::exception& e) {
    throw StartFailure(what, e.what());
  }
}

}  // namespace graviks::platform
