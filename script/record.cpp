#include "script/record.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "script/dump.h"
#include "script/json.h"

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

}  // namespace

Recorder::Recorder(const std::string& path, const Edition& edition)
    : path_(path), program_(edition.program), file_(std::fopen(path.c_str(), "w")) {
  if (file_ == nullptr) {
    throw std::runtime_error("cannot record into " + quoted(path) + ": " + std::strerror(errno));
  }
  buffer_ = "# " + std::string(edition.program) + " version " + std::string(edition.version) +
            ", " + std::string(edition.id) + " edition\n";
  write();
}

Recorder::~Recorder() {
  settle();
  flush();
  if (file_ != nullptr) std::fclose(file_);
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

void Recorder::flush() {
  writeTicks();
  write();
}

void Recorder::finish(const Game& game, std::uint64_t draws) {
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
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

void Recorder::begin(std::string event) {
  settle();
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
  buffer_ += kTimerNames[static_cast<std::size_t>(*tickTimer_)];
  if (tickCount_ > 1) buffer_ += " " + std::to_string(tickCount_);
  buffer_ += '\n';
  tickTimer_.reset();
}

void Recorder::write() {
  lastWrite_ = std::chrono::steady_clock::now();
  if (file_ == nullptr || buffer_.empty()) {
    buffer_.clear();
    return;
  }
  if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size() ||
      std::fflush(file_) != 0) {
    // The game plays on; the recording stops where it could no longer be written.
    std::fprintf(stderr, "%.*s: cannot write the recording %s: %s\n",
                 static_cast<int>(program_.size()), program_.data(), quoted(path_).c_str(),
                 std::strerror(errno));
    std::fclose(file_);
    file_ = nullptr;
  }
  buffer_.clear();
}

}  // namespace graviks::script
