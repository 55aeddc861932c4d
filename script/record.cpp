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

FileSink::FileSink(const std::string& path, const char* fixture, Kind kind) : path_(path) {
  const std::string cannot = "cannot record into " + quoted(path) + ": ";
  if (fixture != nullptr && sameFile(path.c_str(), fixture)) {
    throw std::runtime_error(cannot + "it is the test fixture " + quoted(fixture));
  }
  const bool kept = kind == Kind::kKeptByGame;
  // O_NONBLOCK: a pipe put in the file's place, with no reader, is refused rather than waited
  // for; a plain file ignores it.
  fd_ = open(path.c_str(),
             O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (kept ? O_NOFOLLOW | O_NONBLOCK : 0), 0666);
  if (fd_ < 0 && kept && errno == ELOOP) throw std::runtime_error(cannot + "it is a symbolic link");
  if (fd_ < 0) throw std::runtime_error(cannot + std::strerror(errno));
  struct stat status {};
  if (kept && (fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode))) {
    close(fd_);
    fd_ = -1;
    throw std::runtime_error(cannot + "it is not a plain file");
  }
}

FileSink::~FileSink() {
  if (fd_ >= 0) close(fd_);
}

std::string FileSink::name() const {
  return "the recording " + quoted(path_);
}

std::optional<std::string> FileSink::append(std::string_view lines) {
  if (fd_ < 0) return "it has stopped";
  std::size_t done = 0;
  while (done < lines.size()) {
    const ssize_t n = ::write(fd_, lines.data() + done, lines.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The recording stops at its last whole line, and a line written in part (a full disk takes
    // what fits) is taken back. Where it cannot be (a pipe), the driver knows a recording's cut
    // last line by its missing line ending.
    const int error = n < 0 ? errno : ENOSPC;
    const std::size_t lastEnd = done == 0 ? std::string::npos : lines.rfind('\n', done - 1);
    const std::size_t whole = lastEnd == std::string::npos ? 0 : lastEnd + 1;
    if (done > whole) {
      [[maybe_unused]] const int truncated = ftruncate(fd_, static_cast<off_t>(written_ + whole));
    }
    close(fd_);
    fd_ = -1;
    return std::strerror(error);
  }
  written_ += done;
  return std::nullopt;
}

std::optional<std::string> MemorySink::append(std::string_view lines) {
  if (spilled_) return spilled_->append(lines);
  if (text_.size() + lines.size() <= limit_) {
    text_ += lines;
    return std::nullopt;
  }
  if (overflow_ != nullptr) spilled_ = overflow_(context_);
  if (!spilled_) return "it has grown past " + std::to_string(limit_ >> 20) + " MiB";
  std::optional<std::string> failed = spilled_->append(text_);
  // Memory keeps nothing from now on: the store holds it all.
  std::string().swap(text_);
  if (!failed) failed = spilled_->append(lines);
  return failed;
}

std::string MemorySink::name() const {
  return spilled_ ? spilled_->name() : "the recording in memory";
}

Recorder::Recorder(const Edition& edition, std::unique_ptr<MemorySink> memory,
                   std::unique_ptr<RecordSink> also, std::optional<RecordedSoFar> before)
    : memory_(std::move(memory)), also_(std::move(also)), program_(edition.program) {
  if (before) {
    buffer_ = before->lines;
    outer_ = before->outer;
  } else {
    buffer_ = recordingHeader(edition) + '\n';
  }
  write();
}

Recorder::Recorder(const std::string& path, const Edition& edition, const char* fixture)
    : Recorder(edition, nullptr, std::make_unique<FileSink>(path, fixture)) {}

Recorder::~Recorder() {
  settle();
  flush();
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
    buffer_ += kFinalLineStart;
    appendDump(buffer_, game, *outer_, draws);
    buffer_ += '\n';
  }
  write();
  // Nothing more goes into the sinks; memory keeps the recording.
  if (also_) also_.reset();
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
  if (!buffer_.empty()) {
    if (memory_ && !writeTo(*memory_)) memory_.reset();
    if (also_ && !writeTo(*also_)) also_.reset();
  }
  buffer_.clear();
}

bool Recorder::writeTo(RecordSink& sink) {
  const std::optional<std::string> error = sink.append(buffer_);
  if (!error) return true;
  // The game plays on; this recording stops at its last whole line.
  std::fprintf(stderr, "%.*s: cannot write %s: %s\n", static_cast<int>(program_.size()),
               program_.data(), sink.name().c_str(), error->c_str());
  return false;
}

std::optional<std::string> Recorder::soFar() const {
  if (!memory_ || memory_->overflowed() != nullptr) return std::nullopt;
  std::string text = memory_->text() + buffer_;
  const auto ticks = [&text](Timer timer, long count) {
    text += "tick ";
    text += kTimerNames[indexOf(timer)];
    if (count > 1) text += " " + std::to_string(count);
    text += '\n';
  };
  if (currentTick_ && tickTimer_ == currentTick_) {
    ticks(*tickTimer_, tickCount_ + 1);
    return text;
  }
  if (tickTimer_) ticks(*tickTimer_, tickCount_);
  if (currentTick_) {
    ticks(*currentTick_, 1);
  } else {
    text += currentLine_;
  }
  return text;
}

}  // namespace graviks::script
