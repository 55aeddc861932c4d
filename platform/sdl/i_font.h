// The labels' font, found through fontconfig.
#pragma once

#include <optional>
#include <string>

namespace graviks::platform {

struct FontFile {
  std::string path;
  int index = 0;  // the face within the file
};

// The labels use "MS Sans Serif", 13.5 point (18 pixels at 96 dots per inch), regular weight.
inline constexpr const char* kLabelFontFamily = "MS Sans Serif";
inline constexpr int kLabelFontPixels = 18;

// The file of the installed font closest to `family` at regular weight, upright; fontconfig falls
// back on the default sans. Nothing when fontconfig finds no font at all.
std::optional<FontFile> findFont(const char* family, int pixels);

}  // namespace graviks::platform
