// SPDX-License-Identifier: MIT
#include "script/record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "script/bad_line.h"
#include "script/dump.h"
#include "script/json.h"
#include "script/timer_names.h"

namespace graviks::script {
namespace {

// A recording loses at most this much of play to a crash or a kill.
constexpr std::chrono::seconds kWriteEvery{1};

// A coordinate as a script number. Written in double precision, in which every single-precision
// value is exact, so that the driver reads back exactly the value the window handled.
void appendCoordinate(std::string& out, float v) {
  out += ' ';
  appendNumber(out, static_cast<double>(v));
}

// Whether the two paths name one file, whatever links lead to it.
bool sameFile(const char* a, const char* b) {
  struct stat sa {};
  struct stat sb {};
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

std::string recordingHeader(const Edition& edition) {
  return "# " + std::string(edition.program) + " version " + std::string(edition.version) + ", " +
         std::string(edition.id) + " edition";
}

bool isRecordingHeader(std::string_view line) {
  constexpr std::string_view kEnd = " edition";
  const std::size_t comma = line.rfind(", ");
  if (comma == std::string_view::npos || !line.ends_with(kEnd)) return false;
  const Edition* edition =
      findEdition(line.substr(comma + 2, line.size() - kEnd.size() - (comma + 2)));
  return edition != nullptr && line == recordingHeader(*edition);
}

Recorder::Recorder(const std::string& path, const Edition& edition, const char* fixture)
    : path_(path), program_(edition.program) {
  const std::string cannot = "cannot record into " + quoted(path) + ": ";
  if (fixture != nullptr && sameFile(path.c_str(), fixture)) {
    throw std::runtime_error(cannot + "it is the test fixture " + quoted(fixture));
  }
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) throw std::runtime_error(cannot + std::strerror(errno));
  buffer_ = recordingHeader(edition) + '\n';
  write();
}

Recorder::~Recorder() {
  settle();
  flush();
  if (fd_ >= 0) close(fd_);
}

void Recorder::fixtureLine(std::string_view line) {
  buffer_ += line;
  buffer_ += '\n';
}

void Recorder::tick(Timer timer) {
  begin({});
  currentTick_ = timer;
}

void Recorder::move(float x, float y) {
  std::string line = "move";
  appendCoordinate(line, x);
  appendCoordinate(line, y);
  begin(std::move(line));
}

void Recorder::down(MouseButton button, float x, float y) {
  std::string line = "down " + std::to_string(static_cast<std::int16_t>(button));
  appendCoordinate(line, x);
  appendCoordinate(line, y);
  begin(std::move(line));
}

void Recorder::outerRead(OuterSize size) {
  if (outer_ && outer_->width == size.width && outer_->height == size.height) return;
  writeTicks();
  buffer_ += "outer";
  appendCoordinate(buffer_, size.width);
  appendCoordinate(buffer_, size.height);
  buffer_ += '\n';
  outer_ = size;
}

void Recorder::boxOpened() {
  ++boxes_;
  boxOpen_ = true;
  flush();
}

void Recorder::boxClosed() {
  boxOpen_ = false;
}

void Recorder::flush() {
  writeTicks();
  write();
}

void Recorder::finish(const Game& game, std::uint64_t draws) {
  // The program ended inside the event's handler, which a replay must not run past.
  if (boxOpen_) {
    writeTicks();
    buffer_ += "cut-at-box " + std::to_string(boxes_) + '\n';
  }
  settle();
  writeTicks();
  // Without an outer size written the recording never reached play, and the driver would start
  // from a size of its own.
  if (outer_) {
    buffer_ += "# final ";
    appendDump(buffer_, game, *outer_, draws);
    buffer_ += '\n';
  }
  write();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void Recorder::begin(std::string event) {
  settle();
  boxes_ = 0;
  boxOpen_ = false;
  if (std::chrono::steady_clock::now() - lastWrite_ >= kWriteEvery) flush();
  currentLine_ = std::move(event);
  if (!currentLine_.empty()) currentLine_ += '\n';
}

void Recorder::settle() {
  if (currentTick_) {
    if (tickTimer_ == currentTick_) {
      ++tickCount_;
    } else {
      writeTicks();
      tickTimer_ = currentTick_;
      tickCount_ = 1;
    }
    currentTick_.reset();
  } else if (!currentLine_.empty()) {
    writeTicks();
    buffer_ += currentLine_;
    currentLine_.clear();
  }
}

void Recorder::writeTicks() {
  if (!tickTimer_) return;
  buffer_ += "tick ";
  buffer_ += kTimerNames[indexOf(*tickTimer_)];
  if (tickCount_ > 1) buffer_ += " " + std::to_string(tickCount_);
  buffer_ += '\n';
  tickTimer_.reset();
}

void Recorder::write() {
  lastWrite_ = std::chrono::steady_clock::now();
  if (fd_ < 0 || buffer_.empty()) {
    buffer_.clear();
    return;
  }
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The game plays on; the recording stops at its last whole line, and a line written in part
    // (a full disk takes what fits) is taken back. Where it cannot be (a pipe), the driver knows
    // a recording's cut last line by its missing line ending.
    const int error = n < 0 ? errno : ENOSPC;
    const std::size_t lastEnd = done == 0 ? std::string::npos : buffer_.rfind('\n', done - 1);
    const std::size_t whole = lastEnd == std::string::npos ? 0 : lastEnd + 1;
    if (done > whole) {
      [[maybe_unused]] const int truncated = ftruncate(fd_, static_cast<off_t>(written_ + whole));
    }
    std::fprintf(stderr, "%.*s: cannot write the recording %s: %s\n",
                 static_cast<int>(program_.size()), program_.data(), quoted(path_).c_str(),
                 std::strerror(error));
    close(fd_);
    fd_ = -1;
    break;
  }
  written_ += done;
  buffer_.clear();
}

}  // namespace graviks::script
