// SPDX-License-Identifier: MIT
// Proving a submission: the hall's own replay of its events with the game's code, in a process of
// its own (graviks-hall-replay), whose end state must be the one each recording ends with.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "hall/submission.h"

namespace graviks::hall {

struct ReplayCaps {
  // A ten-minute game replays in about 0.1 s of CPU, an hour-long one in about 1.2 s.
  int cpuSeconds = 30;
  std::size_t memoryBytes = std::size_t{512} << 20;
  std::size_t outputBytes = std::size_t{32} << 20;
  std::chrono::seconds wallTime{90};
};

// What the hall's replay reached.
struct Proven {
  std::int64_t score = 0, level = 0, pieces = 0;
};

// Replays the submission with the program at `program`; throws Refusal when the replay departs
// from the recording, the game does not end at its game over, or the replay fails or runs out of
// its CPU, memory or output, and std::runtime_error for the hall's own faults (the program cannot
// be started, or runs out of wall time). Safe to call from several threads at once.
Proven replay(const std::string& program, const Submission& submission, const ReplayCaps& caps);

}  // namespace graviks::hall
