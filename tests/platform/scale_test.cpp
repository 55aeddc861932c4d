// SPDX-License-Identifier: MIT
// The desktop's scale and what it does to mouse positions, the outer size and drawn areas. Plain
// arithmetic: no toolkit, no display.
#include "platform/scale.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace graviks::platform {
namespace {

using std::nullopt;

TEST(DesktopScale, FollowsGdkScaleThenXftDpi) {
  struct Case {
    std::optional<std::string_view> gdkScale, xftDpi;
    int scale;
  };
  const std::vector<Case> cases = {
      {nullopt, nullopt, 1},
      {nullopt, "96", 1},
      {nullopt, "143.9", 1},
      {nullopt, "144", 2},  // 1.5: halves up
      {nullopt, "192", 2},
      {nullopt, "239", 2},
      {nullopt, "240", 3},
      {nullopt, "288.0", 3},
      {nullopt, "47", 1},  // at least 1
      {nullopt, "0", 1},
      {nullopt, "-192", 1},
      {nullopt, "inf", 1},
      {nullopt, "nan", 1},
      {nullopt, "192dpi", 1},
      {nullopt, "", 1},
      {nullopt, "1e9", kMaxScale},
      {"2", nullopt, 2},
      {"3", "96", 3},  // GDK_SCALE first
      {"1", "192", 1},
      {"2.5", "96", 1},  // not a whole number: Xft.dpi decides
      {"0", "192", 2},
      {"-2", nullopt, 1},
      {"two", nullopt, 1},
      {" 2", nullopt, 1},
      {"", "192", 2},
      {"36", nullopt, 1},  // beyond what X11 can show
  };
  ASSERT_EQ(kMaxScale, 35);
  for (const Case& c : cases) {
    EXPECT_EQ(desktopScale(c.gdkScale, c.xftDpi), c.scale)
        << "GDK_SCALE " << c.gdkScale.value_or("(unset)") << ", Xft.dpi "
        << c.xftDpi.value_or("(unset)");
  }
}

TEST(FittingScale, TakesTheLargestWhoseClientAreaFits) {
  struct Case {
    int asked, areaWidth, areaHeight, scale;
  };
  const std::vector<Case> cases = {
      {1, 1280, 1024, 1},  {2, 1900, 1300, 2}, {2, 1832, 1230, 2},  // exactly
      {2, 1831, 1230, 1},                                           // a pixel too narrow
      {2, 1832, 1229, 1},                                           // a pixel too low
      {2, 1920, 1080, 1},   // 1832 x 1230 is taller than the screen
      {3, 3840, 2160, 3},   // 2748 x 1845
      {5, 3840, 2160, 3},   // reduced to the largest that fits
      {35, 1280, 1024, 1},  // the largest the desktop may ask for
      {35, 8192, 8192, 8},  // the largest window the game draws into
      {2, 800, 600, 1},     // 1 even when the game does not fit
      {1, 0, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fittingScale(c.asked, c.areaWidth, c.areaHeight), c.scale)
        << "scale " << c.asked << " in " << c.areaWidth << " x " << c.areaHeight;
  }
}

TEST(TwipsAt, TakesTheGamePixelThePositionFallsIn) {
  struct Case {
    int devicePixels, scale;
    float twips;
  };
  const std::vector<Case> cases = {
      {0, 1, 0},    {1, 1, 15},   {915, 1, 13725}, {-1, 1, -15},     {0, 2, 0},
      {1, 2, 0},    {2, 2, 15},   {3, 2, 15},      {1831, 2, 13725}, {-1, 2, -15},
      {-2, 2, -15}, {-3, 2, -30}, {8, 3, 30},      {9, 3, 45},       {-4, 3, -30},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(twipsAt(c.devicePixels, c.scale), c.twips)
        << c.devicePixels << " device pixels at scale " << c.scale;
  }
}

TEST(OuterSizeAt, DividesClientAndFrameAndRoundsHalvesUp) {
  struct Case {
    int w, h, scale;
    float twipsW, twipsH;
  };
  const std::vector<Case> cases = {
      {916, 615, 1, 13740, 9225},   {918, 640, 1, 13770, 9600},  // openbox's frame, unscaled
      {1834, 1255, 2, 13755, 9420},                              // 917 and 627.5 game pixels
      {1833, 1254, 2, 13755, 9405}, {2749, 1846, 3, 13740, 9225},
  };
  for (const Case& c : cases) {
    const OuterSize outer = outerSizeAt(c.w, c.h, c.scale);
    EXPECT_EQ(outer.width, c.twipsW) << c.w << " x " << c.h << " at scale " << c.scale;
    EXPECT_EQ(outer.height, c.twipsH) << c.w << " x " << c.h << " at scale " << c.scale;
  }
}

TEST(Scaled, CoversTheGamePixelsDevicePixels) {
  EXPECT_EQ(scaled({3, 4, 5, 6}, 1), (PixelRect{3, 4, 5, 6}));
  EXPECT_EQ(scaled({3, 4, 5, 6}, 2), (PixelRect{6, 8, 10, 12}));
  EXPECT_EQ(scaled({-1, 0, 916, 615}, 3), (PixelRect{-3, 0, 2748, 1845}));
}

TEST(Letterbox, ShowsTheFieldAsLargeAsTheOutputHoldsCentredBetweenBars) {
  struct Case {
    int fieldW, fieldH, outputW, outputH;
    PixelRect shown;
  };
  const std::vector<Case> cases = {
      {916, 615, 916, 615, {0, 0, 916, 615}},        // the window's own size: unscaled
      {916, 615, 1832, 1230, {0, 0, 1832, 1230}},    // twice, no bars
      {916, 615, 1280, 1024, {0, 82, 1280, 859}},    // bars above and below
      {916, 615, 2560, 1600, {88, 0, 2383, 1600}},   // bars left and right
      {916, 615, 1200, 900, {0, 47, 1200, 805}},     // weston's screen in the tests
      {700, 500, 1280, 1024, {0, 55, 1280, 914}},    // a window made smaller first
      {1834, 1255, 1280, 1024, {0, 74, 1280, 875}},  // a field larger than the screen
  };
  for (const Case& c : cases) {
    const Letterbox box(c.fieldW, c.fieldH, c.outputW, c.outputH);
    EXPECT_EQ(box.shown(), c.shown)
        << c.fieldW << " x " << c.fieldH << " on " << c.outputW << " x " << c.outputH;
  }
}

TEST(Letterbox, MapsEveryDevicePixelBackToTheGamePixelDrawnThere) {
  struct Case {
    int fieldW, fieldH, outputW, outputH;
  };
  const std::vector<Case> cases = {
      {916, 615, 1832, 1230}, {916, 615, 1280, 1024}, {916, 615, 2560, 1600},
      {916, 615, 1200, 900},  {700, 500, 1280, 1024}, {916, 615, 917, 616},
  };
  for (const Case& c : cases) {
    const Letterbox box(c.fieldW, c.fieldH, c.outputW, c.outputH);
    const PixelRect shown = box.shown();
    const std::string what = std::to_string(c.fieldW) + " x " + std::to_string(c.fieldH) + " on " +
                             std::to_string(c.outputW) + " x " + std::to_string(c.outputH);
    // Across: the bars are no game pixel; each device pixel of the field shows the game column
    // whose block holds it, and the blocks, of whole pixels, differ in width by one at most.
    EXPECT_EQ(box.columnAt(shown.x - 1), std::nullopt) << what;
    EXPECT_EQ(box.columnAt(shown.x + shown.w), std::nullopt) << what;
    EXPECT_EQ(box.columnStart(0), shown.x) << what;
    EXPECT_EQ(box.columnStart(c.fieldW), shown.x + shown.w) << what;
    const int narrow = shown.w / c.fieldW;
    for (int g = 0; g < c.fieldW; ++g) {
      const int start = box.columnStart(g), end = box.columnStart(g + 1);
      ASSERT_TRUE(end - start == narrow || end - start == narrow + 1) << what << ", column " << g;
      for (int p = start; p < end; ++p) ASSERT_EQ(box.columnAt(p), g) << what << ", device " << p;
    }
    // Down, likewise.
    EXPECT_EQ(box.rowAt(shown.y - 1), std::nullopt) << what;
    EXPECT_EQ(box.rowAt(shown.y + shown.h), std::nullopt) << what;
    EXPECT_EQ(box.rowStart(c.fieldH), shown.y + shown.h) << what;
    const int low = shown.h / c.fieldH;
    for (int g = 0; g < c.fieldH; ++g) {
      const int start = box.rowStart(g), end = box.rowStart(g + 1);
      ASSERT_TRUE(end - start == low || end - start == low + 1) << what << ", row " << g;
      for (int p = start; p < end; ++p) ASSERT_EQ(box.rowAt(p), g) << what << ", device " << p;
    }
    // An area of the field covers exactly the blocks of its pixels.
    const PixelRect area{10, 20, 30, 40};
    EXPECT_EQ(box.shownOf(area), (PixelRect{box.columnStart(10), box.rowStart(20),
                                            box.columnStart(40) - box.columnStart(10),
                                            box.rowStart(60) - box.rowStart(20)}))
        << what;
  }
}

}  // namespace
}  // namespace graviks::platform
