// SPDX-License-Identifier: MIT
#include "game/timers/tick.h"

#include "game/flight/flight.h"
#include "game/rocks/rocks.h"
#include "game/shots/shots.h"

namespace graviks {

void tick(Game& game, Timer timer) {
  // Each timer goes to its own handler; a value outside the three enumerators matches no case and
  // runs nothing.
  switch (timer) {
    case Timer::MoveRocks:
      return MoveRocks_Timer(game);
    case Timer::tmrFire:
      return tmrFire_Timer(game);
    case Timer::Timer1:
      return Timer1_Timer(game);
  }
}

}  // namespace graviks
