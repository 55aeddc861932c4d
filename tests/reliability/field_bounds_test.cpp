// SPDX-License-Identifier: MIT
// The rock field's bounds follow the window's outer size as the user changes it in play: after
// every drift tick each visible rock lies within 0 to the outer width and 0 to the outer height
// less 1000 twips, and a rock wider or taller than that field sits against its far edge. Run
// through the headless driver, one dump after each tick.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "editions/edition.h"
#include "platform/headless/driver.h"

namespace graviks {
namespace {

struct Phase {
  const char* label;
  float width, height;  // the outer size, twips
};

// From the usual size to a tiny window and a huge one and back, as a user may drag the frame.
const Phase kPhases[] = {
    {"usual", 13860, 9630},
    {"tiny, 100 x 100 pixels: every rock wider and taller than the field", 1500, 1500},
    {"as wide as a rock, lower than one", 2265, 3000},
    {"huge, 4000 x 3000 pixels", 60000, 45000},
    {"a thin strip", 60000, 1200},
    {"usual again", 13860, 9630},
};
constexpr int kTicksPerPhase = 40;

// Where the drift puts a rock of size `size` on an axis whose field ends at `end`: within the
// field, or against its far edge when the rock does not fit.
::testing::AssertionResult withinField(double place, double size, double end) {
  if (size > end) {
    const auto against = static_cast<float>(end - size);
    if (static_cast<float>(place) == against) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "at " << place << ", not against the far edge at " << against;
  }
  // The far edge is stored in single precision: it may pass the end by a rounding.
  if (place >= 0 && place + size <= end + 0.01) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "at " << place << " to " << place + size << ", outside 0 to " << end;
}

TEST(FieldBounds, FollowTheOuterSizeAfterEveryTick) {
  // The ship waits left of the field, out of the rocks' reach, so that play goes on.
  std::string script = "set ship left -600\n";
  for (const Phase& phase : kPhases) {
    script += "outer " + std::to_string(phase.width) + " " + std::to_string(phase.height) + "\n";
    for (int t = 0; t < kTicksPerPhase; ++t) script += "tick rocks\ndump\n";
  }
  std::istringstream in(script);
  std::ostringstream out, err;
  ASSERT_EQ(platform::runScript(kSoundEdition, in, out, err), 0) << err.str();

  std::istringstream dumps(out.str());
  std::string line;
  for (const Phase& phase : kPhases) {
    for (int t = 1; t <= kTicksPerPhase; ++t) {
      ASSERT_TRUE(std::getline(dumps, line)) << phase.label << ": the game ended";
      const nlohmann::json dump = nlohmann::json::parse(line);
      const auto& rocks = dump.at("rocks");
      for (std::size_t i = 0; i < rocks.size(); ++i) {
        const auto& r = rocks[i];
        if (r[4] != 1) continue;
        const std::string where = std::string(phase.label) + ", tick " + std::to_string(t) +
                                  ", rock " + std::to_string(i);
        EXPECT_TRUE(withinField(r[0], r[2], phase.width)) << where << " across";
        EXPECT_TRUE(withinField(r[1], r[3], phase.height - 1000.0)) << where << " down";
      }
    }
  }
}

}  // namespace
}  // namespace graviks
