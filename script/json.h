// SPDX-License-Identifier: MIT
// JSON text: the driver's output lines and the state a recording ends with.
#pragma once

#include <string>
#include <string_view>

namespace graviks::script {

// Shortest text that reads back to exactly v in its own precision; "inf", "-inf" or "nan" as
// strings when v is not finite.
void appendNumber(std::string& out, float v);
void appendNumber(std::string& out, double v);
// s as a JSON string: quotes and backslashes escaped, control bytes as \u00XX, and a byte that is
// not part of well-formed UTF-8 as U+FFFD.
void appendString(std::string& out, std::string_view s);

// The length of the well-formed UTF-8 sequence that s starts with, or 0 when it starts with none.
std::size_t utf8SequenceLength(std::string_view s);

}  // namespace graviks::script
