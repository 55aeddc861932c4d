/*
 * Sends one tick of a script timer to its game handler: rocks to MoveRocks_Timer, shots to
 * tmrFire_Timer, ship to Timer1_Timer.
 */
#include "script/tick.h"

#include "game/flight/flight.h"
#include "game/rocks/rocks.h"
#include "game/shots/shots.h"

namespace graviks::script {

void tick(Game& game, Timer timer) {
  switch (timer) {
    case Timer::kRocks:
      return MoveRocks_Timer(game);
    case Timer::kShots:
      return tmrFire_Timer(game);
    case Timer::kShip:
      return Timer1_Timer(game);
  }
}

}  // namespace graviks::script
