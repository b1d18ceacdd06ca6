// A problem with what simpc was asked to do: "simpc: <message>" on standard
// error and exit code 2.
#pragma once

#include <string>

namespace simpc {

struct UsageError {
  std::string message;
};

inline constexpr int kUsageExit = 2;
inline constexpr int kProtocolExit = 124;  // --strict and the checker found something
inline constexpr int kStoppedExit = 125;   // the machine stopped the program

}  // namespace simpc
