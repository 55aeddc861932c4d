// SPDX-License-Identifier: MIT
// What the window shows, as a list of draw items (pixel rounding, stacking, culling), and where two
// frames differ. Plain data: no toolkit, no display.
#include "platform/frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <utility>
#include <vector>

#include "bench/rock_field.h"
#include "game/state/form.h"
#include "platform/damage.h"

namespace graviks::platform {

// Lets gtest print draw items in failure messages; the caption is printed only for labels.
void PrintTo(const DrawItem& item, std::ostream* out) {
  *out << "{kind " << static_cast<int>(item.kind) << " at " << item.x << ", " << item.y << " size "
       << item.w << " x " << item.h;
  *out << " index " << item.index;
  if (item.kind == DrawItem::kLabel) *out << " '" << item.caption << "'";
  *out << '}';
}

void PrintTo(DrawItem::Kind kind, std::ostream* out) {
  *out << static_cast<int>(kind);
}

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// There are 15 twips to a pixel, with halves rounded up: 7.5 is half a pixel and gives 1, while
// -7.5 gives 0 and -7.6 gives -1; 7087.5 is 472.5 pixels and gives 473. Huge values are held to
// plus or minus 2^24, and infinities and NaN give nothing.
TEST(ToPixels, RoundsToTheNearestPixelWithHalvesUp) {
  struct Case {
    float twips;
    std::optional<int> pixels;
  };
  const std::vector<Case> cases = {
      {0, 0},
      {7.4f, 0},
      {7.5f, 1},
      {15, 1},
      {22.5f, 2},
      {-7.5f, 0},
      {-7.6f, -1},
      {13740, 916},
      {7087.5f, 473},
      {1e30f, 1 << 24},
      {-1e30f, -(1 << 24)},
      {kInf, std::nullopt},
      {-kInf, std::nullopt},
      {kNaN, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(toPixels(c.twips), c.pixels) << c.twips;
}

std::vector<DrawItem::Kind> kinds(const Frame& frame) {
  std::vector<DrawItem::Kind> k;
  for (const DrawItem& item : frame.items) k.push_back(item.kind);
  return k;
}

TEST(FrameOf, StartUpStacksShipLineFirstRockShotsOtherRocksLabels) {
  const Form1 form;
  const Frame frame = frameOf(form, 916, 615);
  using K = DrawItem::Kind;
  // The 22 items are the ship, the aim line, rock 0, eight shots, rocks 1 to 3 and then eight
  // labels, so the labels start at item 14.
  const std::vector<K> expected = {
      K::kShip,  K::kAimLine, K::kRock,  K::kShot,  K::kShot,  K::kShot, K::kShot,  K::kShot,
      K::kShot,  K::kShot,    K::kShot,  K::kRock,  K::kRock,  K::kRock, K::kLabel, K::kLabel,
      K::kLabel, K::kLabel,   K::kLabel, K::kLabel, K::kLabel, K::kLabel};
  EXPECT_EQ(kinds(frame), expected);

  EXPECT_EQ(frame.items[0], (DrawItem{K::kShip, 456, 272, 33, 33, 0, {}}));
  // From (7080, 4320) to (6480, 4320) twips.
  EXPECT_EQ(frame.items[1], (DrawItem{K::kAimLine, 472, 288, -40, 0, 0, {}}));
  EXPECT_EQ(frame.items[2], (DrawItem{K::kRock, 0, 0, 151, 157, 0, {}}));
  // The shots fill items 3 to 10, so item 10 is shot 7; item 13 is rock 3.
  EXPECT_EQ(frame.items[10], (DrawItem{K::kShot, 312, 592, 9, 9, 7, {}}));
  EXPECT_EQ(frame.items[13], (DrawItem{K::kRock, 768, 416, 151, 157, 3, {}}));
  const auto labels = form.labels();
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const DrawItem& item = frame.items[14 + i];
    EXPECT_EQ(item.index, i);
    EXPECT_EQ(item.caption, labels[i]->caption);
    // All the labels share one row, 584 pixels down and 25 high.
    EXPECT_EQ(item.y, 584);
    EXPECT_EQ(item.h, 25);
  }
}

TEST(FrameOf, CreatedRocksLieAboveTheStartUpOnesAndHiddenRocksAreLeftOut) {
  Form1 form;
  form.rock[2].visible = false;
  Picture created = newRockElement();
  created.left = 3000;
  created.top = 3000;
  created.visible = true;
  form.rock.push_back(created);
  form.rock.push_back(newRockElement());  // hidden
  const Frame frame = frameOf(form, 916, 615);
  std::vector<int> rockLefts;
  for (const DrawItem& item : frame.items) {
    if (item.kind == DrawItem::kRock) rockLefts.push_back(item.x);
  }
  // Rock 2 and the last created rock are hidden, leaving rocks 0, 1 and 3 and then the created one
  // at 3000 / 15 = 200 pixels, drawn after the start-up rocks.
  EXPECT_EQ(rockLefts, (std::vector<int>{0, 8, 768, 200}));
  // Each item's control keeps its place in the stacking, whatever is left out.
  for (std::size_t i = 1; i < frame.items.size(); ++i) {
    // Stack places increase strictly, with no two items sharing one, even where hidden controls
    // are left out.
    EXPECT_LT(stackPlaceOf(frame.items[i - 1]), stackPlaceOf(frame.items[i])) << i;
  }
}

// A frame equal to the one on screen is not drawn again, so whatever happens out of sight must
// leave the frame as it is.
TEST(FrameOf, ControlsOutOfSightChangeNothing) {
  Form1 form;
  const Frame before = frameOf(form, 916, 615);
  // 20000 twips is about 1333 pixels, past the 916-pixel width, so the frame loses this one shot.
  form.bullet[3].left = 20000;
  const Frame shotGone = frameOf(form, 916, 615);
  EXPECT_NE(shotGone, before);
  EXPECT_EQ(shotGone.items.size(), before.items.size() - 1);

  struct Place {
    float left, top;
  };
  // 13740 twips is 916 pixels, the right edge; -135 is -9 pixels, where a 9-pixel shot ends just
  // at 0; 9225 is 615 pixels, the bottom edge.
  const std::vector<Place> outOfSight = {
      {13740, 8880},    // just past the right edge
      {-135, 8880},     // just past the left edge
      {4000, 9225},     // just below
      {4000, -135},     // just above
      {1e9f, 1e9f},     // a shot that has flown for hours
      {-3e38f, 3e38f},  // near the end of the float range
      {kInf, 0},       {0, -kInf}, {kNaN, 100}, {100, kNaN},
  };
  for (const Place& p : outOfSight) {
    form.bullet[3].left = p.left;
    form.bullet[3].top = p.top;
    EXPECT_EQ(frameOf(form, 916, 615), shotGone) << p.left << ", " << p.top;
  }
  // A larger window shows more.
  form.bullet[3].left = 13740;
  form.bullet[3].top = 8880;
  // At 1000 pixels wide, the shot at 916 pixels is in sight again, so the item count is back to
  // that of the start.
  EXPECT_EQ(frameOf(form, 1000, 615).items.size(), before.items.size());
}

TEST(FrameOf, AnAimLineIsKeptWhileAnyOfItIsInSight) {
  Form1 form;
  // Part of this line lies in sight, so it is kept; the next line lies wholly left of the window
  // and is left out, as is a line with a NaN end.
  form.Line1 = {-100, 100, 100, 100};
  EXPECT_EQ(kinds(frameOf(form, 916, 615))[1], DrawItem::kAimLine);
  form.Line1 = {-1e20f, 100, -100, 100};
  EXPECT_NE(kinds(frameOf(form, 916, 615))[1], DrawItem::kAimLine);
  form.Line1 = {kNaN, 100, 100, 100};
  EXPECT_NE(kinds(frameOf(form, 916, 615))[1], DrawItem::kAimLine);
}

TEST(FrameOf, SubPixelMovesLeaveTheFrameAsItIs) {
  Form1 form;
  const Frame before = frameOf(form, 916, 615);
  // Rock 1 starts at 120 twips, 8 pixels, so 127 twips still rounds to 8; the line's x2 goes from
  // 432 to 431.78 pixels, which rounds to 432 again.
  form.rock[1].left += 7;
  form.Line1.x2 -= 3.25f;
  EXPECT_EQ(frameOf(form, 916, 615), before);
  form.rock[1].left += 1;  // 128 twips: 8.53 pixels, now 9
  EXPECT_NE(frameOf(form, 916, 615), before);
}

TEST(FrameOf, ACaptionChangeChangesTheFrame) {
  Form1 form;
  const Frame before = frameOf(form, 916, 615);
  form.Score.caption = "10";
  EXPECT_NE(frameOf(form, 916, 615), before);
}

TEST(ChangedAreasOf, FramesThatLookTheSameHaveNone) {
  Form1 form;
  const Frame frame = frameOf(form, kClientPixelsWide, kClientPixelsHigh);
  EXPECT_TRUE(changedAreas(frame, frame).empty());
}

TEST(ChangedAreasOf, ANewSizeChangesEverything) {
  Form1 form;
  const std::vector<PixelRect> areas =
      changedAreas(frameOf(form, kClientPixelsWide, kClientPixelsHigh), frameOf(form, 500, 400));
  // A change of size gives a single area covering the whole new frame, 500 x 400.
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_EQ(areas[0].w, 500);
  EXPECT_EQ(areas[0].h, 400);
}

TEST(ChangedAreasOf, AMovedShotChangesWhereItWasAndWhereItIs) {
  Form1 form;
  const Frame before = frameOf(form, kClientPixelsWide, kClientPixelsHigh);
  form.bullet[0].left -= 150;  // 10 pixels to the left
  const std::vector<PixelRect> areas =
      changedAreas(before, frameOf(form, kClientPixelsWide, kClientPixelsHigh));
  ASSERT_EQ(areas.size(), 1u);
  // The 9-pixel shot moves 10 pixels; an area under 40 x 40 pixels shows that only the ground
  // around the shot is redrawn.
  EXPECT_LT(areas[0].w * areas[0].h, 40 * 40);
}

TEST(ChangedAreasOf, RocksThatTradePlacesChangeWhereTheyLieAlone) {
  // Rocks 1 and 2 trade places, partly over each other: one lands exactly where the other was.
  Form1 form;
  // Rock 2 is set 100 pixels right of rock 1 at the same top, so the two 151-pixel rocks overlap.
  form.rock[2].left = form.rock[1].left + 1500;
  form.rock[2].top = form.rock[1].top;
  const Frame before = frameOf(form, kClientPixelsWide, kClientPixelsHigh);
  std::swap(form.rock[1].left, form.rock[2].left);
  const Frame after = frameOf(form, kClientPixelsWide, kClientPixelsHigh);
  const std::vector<PixelRect> areas = changedAreas(before, after);
  ASSERT_EQ(areas.size(), 1u);
  // The area spans both rocks: from rock 1's 8 pixels to 100 + 151 pixels on, 251 wide, at rock
  // 1's top of 416.
  EXPECT_EQ(areas[0], (PixelRect{8, 416, 251, 157}));
}

TEST(ChangedAreasOf, ACrowdDriftingInABandRedrawsTheBandAlone) {
  // 200 small rocks 4 to 124 pixels down, all a few pixels on: 400 boxes.
  Form1 form;
  bench::bandRocks(form, 200);
  const Frame before = frameOf(form, kClientPixelsWide, kClientPixelsHigh);
  // 45 twips is 3 pixels.
  for (Picture& rock : form.rock) rock.left += 45;
  const Frame after = frameOf(form, kClientPixelsWide, kClientPixelsHigh);
  const std::vector<PixelRect> areas = changedAreas(before, after);
  long long drawn = 0;
  for (const PixelRect& area : areas) drawn += static_cast<long long>(area.w) * area.h;
  // The total redrawn stays under 150 full rows, so the areas keep to the band.
  EXPECT_LT(drawn, kClientPixelsWide * 150);
  // True when every pixel the item's reach covers lies in a single area.
  const auto inAnArea = [&](const DrawItem& item) {
    const PixelRect r = reachOf(item);
    return std::any_of(areas.begin(), areas.end(), [&](const PixelRect& a) {
      return a.x <= r.x && a.y <= r.y && r.x + r.w <= a.x + a.w && r.y + r.h <= a.y + a.h;
    });
  };
  // Every rock must fall wholly inside one area, both where it was and where it is now.
  for (const Frame* frame : {&before, &after}) {
    for (const DrawItem& item : frame->items) {
      if (item.kind == DrawItem::kRock) {
        EXPECT_TRUE(inAnArea(item)) << item.x << ", " << item.y;
      }
    }
  }
}

}  // namespace
}  // namespace graviks::platform
