// The first lines of every korvane report, for the tests that build their
// own PC as much as for those on korvane_test's.
#pragma once

namespace korvane_test {

inline constexpr const char* kBanner = "Cyrix/IBM/ST 6x86 (M1/M2) processor optimizer v0.78";
// The identification line of the default 6x86 profile.
inline constexpr const char* kProcessor = "6x86, s-part, 2x Core/Bus Clock, Step ID #1, Revision #7";

}  // namespace korvane_test
