// SPDX-License-Identifier: MIT
// Bytes as lower-case hex, as the hall writes digests and salts.
#pragma once

#include <cstddef>
#include <string>

namespace graviks::hall {

inline std::string hex(const unsigned char* bytes, std::size_t n) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
  }
  return out;
}

}  // namespace graviks::hall
