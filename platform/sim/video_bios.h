// INT 10h as the package uses it: the cursor shape functions and the VESA
// BIOS extension calls. The plain BIOS here is a VGA BIOS without VBE.
#pragma once

#include <cstdint>

namespace sim {

class VideoBios {
 public:
  virtual ~VideoBios() = default;
  // INT 10h with AX, CX and ES:DI -> buffer; returns the AX the BIOS leaves.
  virtual uint16_t Call(uint16_t ax, uint16_t cx, uint8_t* buffer, uint16_t len) = 0;
  virtual uint16_t CursorShape() const = 0;  // 03h: CH start, CL end scan line
  virtual void SetCursorShape(uint16_t shape) = 0;
};

class PlainVgaBios : public VideoBios {
 public:
  // A function the BIOS lacks returns with AX unchanged: 4Fxxh, not 004Fh.
  uint16_t Call(uint16_t ax, uint16_t, uint8_t*, uint16_t) override { return ax; }
  uint16_t CursorShape() const override { return shape_; }
  void SetCursorShape(uint16_t shape) override { shape_ = shape; }

 private:
  uint16_t shape_ = 0x0607;  // colour text mode default
};

}  // namespace sim
