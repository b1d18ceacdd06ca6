// A device on the I/O bus. The machine's port map sends each access to the
// device that decodes the port; nothing decodes a port: reads FFh, writes lost.
#pragma once

#include <cstdint>

namespace sim {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t In(uint16_t port) = 0;
  virtual void Out(uint16_t port, uint8_t value) = 0;
};

inline constexpr uint8_t kOpenBus = 0xFF;

}  // namespace sim
