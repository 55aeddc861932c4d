#include "tools/assetgen/icon.h"

namespace graviks::assetgen {

std::string iconSvg() {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">
  <rect width="64" height="64" rx="8" fill="#010042"/>
  <circle cx="12" cy="9" r="0.8" fill="#ffffff"/>
  <circle cx="52" cy="14" r="0.6" fill="#ffffff"/>
  <circle cx="8" cy="50" r="0.7" fill="#ffffff"/>
  <path d="M34 10 L50 8 L58 20 L56 36 L44 42 L32 36 L28 22 Z" fill="#8a8a8a" stroke="#5a5a5a"
        stroke-width="1.5"/>
  <circle cx="44" cy="22" r="4" fill="#6e6e6e"/>
  <circle cx="37" cy="31" r="2.5" fill="#747474"/>
  <circle cx="18" cy="46" r="8" fill="none" stroke="#8080ff" stroke-width="2"/>
  <line x1="18" y1="46" x2="30" y2="36" stroke="#8080ff" stroke-width="2"/>
  <circle cx="33" cy="33" r="2.5" fill="#ff0000" stroke="#000000" stroke-width="0.8"/>
</svg>
)";
}

}  // namespace graviks::assetgen
