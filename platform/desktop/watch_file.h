// SPDX-License-Identifier: MIT
// A recording to watch, read from its file (--watch FILE).
#pragma once

#include <string>

#include "editions/edition.h"
#include "platform/watch.h"

namespace graviks::platform {

// Reads the file whole (at most kMaxWatchedBytes) and checks it as readRecording does; a file
// that cannot be read is a BadRecording too.
RecordedGame readRecordingFile(const Edition& edition, const std::string& path);

}  // namespace graviks::platform
