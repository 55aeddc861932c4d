// SPDX-License-Identifier: MIT
#include "platform/desktop/watch_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <ios>
#include <sstream>

namespace graviks::platform {

RecordedGame readRecordingFile(const Edition& edition, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  if (in) {
    // The size is found by seeking to the end, so an oversized file is checked before any of it is
    // read; an empty file skips the check.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size > 0) checkWatchedSize(static_cast<std::uint64_t>(size));
    in.seekg(0);
    std::ostringstream whole;
    whole << in.rdbuf();
    text = whole.str();
  }
  // A file that did not open, or a seek or read that failed, leaves the stream failed and becomes
  // a BadRecording carrying the system's reason.
  if (!in) throw BadRecording{std::string("cannot read it: ") + std::strerror(errno)};
  return readRecording(edition, text);
}

}  // namespace graviks::platform
