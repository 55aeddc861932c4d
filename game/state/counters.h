// SPDX-License-Identifier: MIT
// The counters live in label captions as decimal text: read as a double, written back as the
// plain decimal text of the double.
#pragma once

#include <cstdint>
#include <string>

#include "game/state/form.h"

namespace graviks {

// The caption's text as a number. Text that is not a number reads as 0, like an unset value.
double number(const Label& label);

// The plain decimal text of v: no fraction for whole numbers ("2", "30").
std::string text(double v);

// An index or a loop bound taken from a counter. Counters can pass the 16-bit range at very high
// levels, so indices are 64-bit; infinities saturate, and NaN gives -1, an index of nothing.
std::int64_t counterIndex(double v);

}  // namespace graviks
