// SPDX-License-Identifier: MIT
// What the benchmarks share: fields of rocks strewn at places drawn from a fixed seed, so that
// every run measures the same field.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>

#include "game/state/counters.h"
#include "game/state/form.h"

namespace graviks::bench {

// The part of the window where rocks' top left corners may fall, in twips.
struct Strewing {
  float leftFrom, leftTo, topFrom, topTo;
};

// Replaces the rock array with `visible` full-size rocks strewn over `where`, each followed by
// `hiddenEach` hidden elements (the twins that vaporised pieces leave), and sets the rocks
// caption to match.
inline void strewRocks(Form1& f, std::int64_t visible, Strewing where, int hiddenEach) {
  std::mt19937 engine(2024);
  std::uniform_real_distribution<float> x(where.leftFrom, where.leftTo);
  std::uniform_real_distribution<float> y(where.topFrom, where.topTo);
  f.rock.clear();
  for (std::int64_t i = 0; i < visible; ++i) {
    Picture p = newRockElement();
    p.left = std::round(x(engine));
    p.top = std::round(y(engine));
    p.visible = true;
    f.rock.push_back(p);
    for (int h = 0; h < hiddenEach; ++h) f.rock.push_back(newRockElement());
  }
  f.rocks.caption = text(static_cast<double>(f.rock.size()));
}

// Replaces the rock array with `visible` rocks of 20 x 20 pixels in a band along the top of the
// window, as the desktop benchmark lays out its crowds: 11 rows 12 pixels apart from 4 pixels
// down, the rocks of a row a multiple of 11 pixels apart.
inline void bandRocks(Form1& f, std::int64_t visible) {
  f.rock.clear();
  for (std::int64_t i = 0; i < visible; ++i) {
    Picture p = newRockElement();
    p.left = static_cast<float>((i * 37) % 880 * 15);
    p.top = static_cast<float>((4 + i % 11 * 12) * 15);
    p.width = p.height = 300;
    p.visible = true;
    f.rock.push_back(p);
  }
  f.rocks.caption = text(static_cast<double>(f.rock.size()));
}

}  // namespace graviks::bench
