// SPDX-License-Identifier: MIT
#include "game/state/form.h"

namespace graviks {
namespace {

Label label(const char* caption, float left, float width) {
  Label l;
  l.left = left;
  l.top = 8760;
  l.width = width;
  l.height = 375;
  l.caption = caption;
  return l;
}

Picture rockAt(float left, float top) {
  Picture p = newRockElement();
  p.left = left;
  p.top = top;
  p.visible = true;
  return p;
}

}  // namespace

// Quirk: 2265 wide and 2355 high, like the start-up rocks; a new level's rocks are the other way
// round (NextLevel).
Picture newRockElement() {
  Picture p;
  p.width = 2265;
  p.height = 2355;
  p.visible = false;
  return p;
}

Form1::Form1()
    : rock{rockAt(0, 0), rockAt(120, 6240), rockAt(11400, 0), rockAt(11520, 6240)},
      rocks(label("4", 1800, 375)),
      Ghosts(label("0", 2640, 375)),
      Label3(label("Score:", 6000, 855)),
      Score(label("0", 6960, 1695)),
      Label2(label("Vaperized Rocks:", 8880, 2295)),  // Quirk: spelt so on the window
      Kills(label("0", 11280, 615)),
      Label1(label("Level:", 12120, 855)),
      Level(label("1", 13080, 495)) {
  Shape1.left = 6840;
  Shape1.top = 4080;
  Shape1.width = 495;
  Shape1.height = 495;
  // Quirk: 600 twips, pointing left from beside the ship's centre, until the first ship tick
  // re-aims it from the centre at 750 twips.
  Line1 = {7080, 4320, 6480, 4320};
  for (std::size_t i = 0; i < kShots; ++i) {
    bullet[i].left = static_cast<float>(3840 + 120 * i);
    bullet[i].top = 8880;
    bullet[i].width = 135;
    bullet[i].height = 135;
  }
}

}  // namespace graviks
