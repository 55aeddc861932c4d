// SPDX-License-Identifier: MIT
// The driver's script and standard output as file descriptors, read and written through the
// system's own calls: natively read(2) and write(2), in the browser build node's. A C++ library's
// streams would take a failed read for the end of the script (the browser build's library does),
// and node's standard streams in the browser build reach no descriptor that a path like
// /dev/stdin or a FIFO names.
#pragma once

#include <array>
#include <streambuf>

namespace graviks::headless {

// Opens the file at path for reading. Returns its descriptor, or the error number negated.
int openForReading(const char* path);

// Reads a descriptor as it comes. A failed read throws std::ios_base::failure carrying the error
// number, so that the driver reports it instead of ending the script there.
class DescriptorReader final : public std::streambuf {
 public:
  explicit DescriptorReader(int fd) : fd_(fd) {}

 protected:
  int_type underflow() override;

 private:
  int fd_;
  std::array<char, 1 << 16> buffer_{};
};

// Writes a descriptor, holding what is written until it is flushed or the buffer is full. A failed
// write makes the stream bad, and nothing more is written.
class DescriptorWriter final : public std::streambuf {
 public:
  explicit DescriptorWriter(int fd) : fd_(fd) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  // Writes out what the buffer holds; false when the descriptor does not take it all.
  bool drain();

  int fd_;
  bool failed_ = false;
  std::array<char, 1 << 16> buffer_{};
};

}  // namespace graviks::headless
