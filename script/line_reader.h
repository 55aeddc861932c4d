// SPDX-License-Identifier: MIT
// Reading a script or a fixture file line by line, within a bound on a line's length.
#pragma once

#include <cstddef>
#include <streambuf>
#include <string>

namespace graviks::script {

// The longest script line, in bytes, not counting its line ending.
inline constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

// Reads a script line by line, holding no more than one line of at most kMaxLineBytes at a time.
class LineReader {
 public:
  explicit LineReader(std::streambuf& in) : in_(in) {}

  // Reads the next line into `line`, without its line ending ("\n" or "\r\n"). Returns false at
  // the end of the input. Throws BadLine ("line too long") for a longer line, and what the stream
  // buffer throws (std::ios_base::failure for a file) when reading fails.
  bool next(std::string& line);
  // The number of the line last read, from 1.
  long number() const { return number_; }
  // Whether the line last read had a line ending: only the last line of the input may lack one.
  bool ended() const { return ended_; }

 private:
  std::streambuf& in_;
  long number_ = 0;
  bool ended_ = false;
};

}  // namespace graviks::script
