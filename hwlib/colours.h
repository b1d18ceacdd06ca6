// The 16-colour text palette the full-screen programs draw with.
#pragma once

#include <cstdint>

namespace hwlib::colour {

inline constexpr uint8_t kBlack = 0;
inline constexpr uint8_t kBlue = 1;
inline constexpr uint8_t kRed = 4;
inline constexpr uint8_t kLightBlue = 9;
inline constexpr uint8_t kLightGreen = 10;
inline constexpr uint8_t kLightCyan = 11;
inline constexpr uint8_t kLightRed = 12;
inline constexpr uint8_t kYellow = 14;
inline constexpr uint8_t kWhite = 15;

}  // namespace hwlib::colour
