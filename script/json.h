// JSON text for the driver's output lines.
#pragma once

#include <string>
#include <string_view>

namespace graviks::script {

// Shortest text that reads back to exactly v in its own precision; "inf", "-inf" or "nan" as
// strings when v is not finite.
void appendNumber(std::string& out, float v);
void appendNumber(std::string& out, double v);
void appendString(std::string& out, std::string_view s);

}  // namespace graviks::script
