// A problem with what simpc was asked to do: "simpc: <message>" on standard
// error and exit code 2.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/sim/text.h"

namespace simpc {

struct UsageError {
  std::string message;
};

inline constexpr int kUsageExit = 2;
inline constexpr int kProtocolExit = 124;  // --strict and the checker found something
inline constexpr int kStoppedExit = 125;   // the machine stopped the program

// A message as it may go to a terminal: the user's bytes in it are shown,
// never acted on. Control characters (C0, DEL, C1) and bytes that are not
// UTF-8 become \xNN, each byte; the rest, backslashes too, stays as it is.
inline std::string Printable(std::string_view text) {
  std::string shown;
  for (size_t i = 0; i < text.size();) {
    size_t at = i;
    std::optional<char32_t> u = sim::NextUtf8(text, i);
    size_t length = i - at;
    bool shortest = u && length == (*u < 0x80 ? 1u : *u < 0x800 ? 2u : *u < 0x10000 ? 3u : 4u);
    bool printable = shortest && *u >= 0x20 && *u != 0x7F && !(*u >= 0x80 && *u < 0xA0) &&
                     !(*u >= 0xD800 && *u < 0xE000) && *u <= 0x10FFFF;
    if (printable) {
      shown.append(text.substr(at, length));
      continue;
    }
    if (!u) i = at + 1;  // a broken sequence: its first byte, then on
    for (size_t k = at; k < i; ++k) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(text[k]));
      shown += hex;
    }
  }
  return shown;
}

}  // namespace simpc
