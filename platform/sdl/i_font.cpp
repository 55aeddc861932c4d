// SPDX-License-Identifier: MIT
#include "platform/sdl/i_font.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace graviks::platform {
namespace {

// Lets unique_ptr destroy fontconfig's configuration on every return path, including the early
// ones.
struct ConfigDeleter {
  void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};

}  // namespace

// Builds a wanted pattern, completes it with the configuration's and fontconfig's defaults, and
// reads the file and face of the best match.
std::optional<FontFile> findFont(const char* family, int pixels) {
  const std::unique_ptr<FcConfig, ConfigDeleter> config(FcInitLoadConfigAndFonts());
  const std::unique_ptr<FcPattern, PatternDeleter> want(FcPatternCreate());
  if (!config || !want) return std::nullopt;
  FcPatternAddString(want.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddDouble(want.get(), FC_PIXEL_SIZE, pixels);
  FcPatternAddInteger(want.get(), FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(want.get(), FC_SLANT, FC_SLANT_ROMAN);
  // The configuration's rules first, then fontconfig's defaults: FcFontMatch expects a pattern
  // completed in this order.
  FcConfigSubstitute(config.get(), want.get(), FcMatchPattern);
  FcDefaultSubstitute(want.get());

  FcResult result = FcResultNoMatch;
  const std::unique_ptr<FcPattern, PatternDeleter> match(
      FcFontMatch(config.get(), want.get(), &result));
  FcChar8* file = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) {
    return std::nullopt;
  }
  // The path is copied into a std::string here, because `file` points into `match`, which is
  // destroyed on return.
  FontFile found{reinterpret_cast<const char*>(file), 0};
  FcPatternGetInteger(match.get(), FC_INDEX, 0, &found.index);
  return found;
}

}  // namespace graviks::platform
