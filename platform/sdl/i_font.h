// SPDX-License-Identifier: MIT
// The labels' font, found through fontconfig.
#pragma once

#include <optional>
#include <string>

namespace graviks::platform {

struct FontFile {
  std::string path;
  int index = 0;  // the face within the file
};

// The file of the installed font closest to `family` at regular weight, upright; fontconfig falls
// back on the default sans. Nothing when fontconfig finds no font at all.
std::optional<FontFile> findFont(const char* family, int pixels);

}  // namespace graviks::platform
