/*
 * Turns the window's mouse events into the aim line and the player's orders. A pointer move over
 * the window clears levelPending, puts Line1's start on the ship's centre and aims the line
 * towards the pointer. A press over the window plans a flight or fires, by the edition's buttons,
 * and a press on a rock goes to clickRock. Firing reads the aim line as it stands, so a shot takes
 * whatever direction the last pointer move or flight tick left there.
 */
#include "game/aim/aim.h"

#include "game/aim/heading.h"
#include "game/flight/flight.h"
#include "game/state/routing.h"

namespace graviks {
namespace {

// Launches the next shot from the tip of the aim line with a fifth of the line as its step.
void fire(Game& game) {
  GameState& v = game.vars;
  const Line& line = game.form.Line1;
  const auto n = static_cast<std::size_t>(v.nextShot);
  // The step is a fifth of the line on each axis: a line from x 1000 to x 1750 gives each tick of
  // the shot 150 twips along x.
  v.shotStepX[n] = static_cast<float>(static_cast<double>(line.x2 - line.x1) / 5);
  v.shotStepY[n] = static_cast<float>(static_cast<double>(line.y2 - line.y1) / 5);
  game.form.bullet[n].left = line.x2;
  game.form.bullet[n].top = line.y2;
  // nextShot is used as the slot index before this increment, so it must already lie from 0 to 7.
  v.nextShot = static_cast<std::int16_t>(v.nextShot + 1);
  if (game.edition.sounds) game.host.playSound("fire.wav");
  // Wrapping after 7 cycles the eight shot slots, so the ninth shot reuses slot 0.
  if (v.nextShot > 7) v.nextShot = 0;
}

}  // namespace

void anchorAimLine(Game& game) {
  const Shape& ship = game.form.Shape1;
  Line& line = game.form.Line1;
  line.x1 = static_cast<float>(static_cast<double>(ship.width) * 0.5 + ship.left);
  line.y1 = static_cast<float>(static_cast<double>(ship.height) * 0.5 + ship.top);
}

void Form_MouseMove(Game& game, std::int16_t /*button*/, std::int16_t /*shift*/, float x, float y) {
  game.vars.levelPending = kFalse;
  anchorAimLine(game);
  Pointer(game, x, y);
}

void Pointer(Game& game, float MSX, float MSY) {
  Line& line = game.form.Line1;
  const bool left = MSX < line.x1;
  const Vec tip = heading(left, MSX - line.x1, MSY - line.y1, kAimLength);
  line.x2 = static_cast<float>(line.x1 + tip.x);
  line.y2 = static_cast<float>(line.y1 + tip.y);
}

void Form_MouseDown(Game& game, std::int16_t button, std::int16_t /*shift*/, float x, float y) {
  // The two tests are separate, so a button matching both would fly and fire at one press.
  if (button == game.edition.flyButton) FlightPath(game, x, y);
  if (button == game.edition.fireButton) fire(game);
}

void rock_Click(Game& game, std::int64_t /*index*/) {
  fire(game);
}

void routeMouseMove(Game& game, float x, float y) {
  if (mouseTarget(game.form, x, y).kind == MouseTarget::kWindow) {
    Form_MouseMove(game, 0, 0, x, y);
  }
}

void routeMouseDown(Game& game, std::int16_t button, float x, float y) {
  const MouseTarget target = mouseTarget(game.form, x, y);
  switch (target.kind) {
    case MouseTarget::kWindow:
      Form_MouseDown(game, button, 0, x, y);
      break;
    case MouseTarget::kRock:
      if (button == 1) clickRock(game, target.rock);
      break;
    case MouseTarget::kLabel:
      break;
  }
}

void clickRock(Game& game, std::int64_t index) {
  if (game.edition.rockClickFires) rock_Click(game, index);
}

}  // namespace graviks
