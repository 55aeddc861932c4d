// SPDX-License-Identifier: MIT
#include "script/line_reader.h"

#include "script/bad_line.h"

namespace graviks::script {

bool LineReader::next(std::string& line) {
  using Traits = std::streambuf::traits_type;
  line.clear();
  int c = in_.sbumpc();
  if (c == Traits::eof()) return false;
  ++number_;
  while (c != Traits::eof() && c != '\n') {
    // One byte past the bound may still be the '\r' of a "\r\n" ending.
    if (line.size() > kMaxLineBytes) throw BadLine{"line too long"};
    line.push_back(Traits::to_char_type(c));
    c = in_.sbumpc();
  }
  ended_ = c == '\n';
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaxLineBytes) throw BadLine{"line too long"};
  return true;
}

}  // namespace graviks::script
