// SPDX-License-Identifier: MIT
// Whether the test runs under AddressSanitizer (with UndefinedBehaviorSanitizer beside it, as the
// sanitizer build makes them): what their runtime does itself can change what a test may expect.
#pragma once

namespace graviks::test {

// GCC and clang tell an AddressSanitizer build each its own way.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
inline constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace graviks::test
