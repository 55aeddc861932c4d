// SPDX-License-Identifier: MIT
// Runs graviks-headless as a separate program and collects what it prints.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace graviks::driver_test {

struct Outcome {
  int status = -1;  // exit status
  std::string out, err;

  // Standard output split into lines, without their line ends.
  std::vector<std::string> lines() const;
};

// Runs the driver with the arguments; standard input reads `input` (empty when absent).
Outcome runDriver(const std::vector<std::string>& args,
                  const std::optional<std::string>& input = {});

// Runs the driver with standard input and standard output opened on the given files (a folder, a
// device), or closed for an empty path; Outcome::out is then empty.
Outcome runDriverOn(const std::vector<std::string>& args, const std::string& inputPath,
                    const std::string& outputPath);

// Writes the script to a file of its own and runs the driver on it, the options first.
Outcome runScript(const std::string& script, const std::vector<std::string>& options = {});

}  // namespace graviks::driver_test
