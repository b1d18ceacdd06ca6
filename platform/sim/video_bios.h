// The video BIOS (INT 10h) of a colour text-mode PC: the cursor position and
// shape of page 0 kept in the BIOS data area, teletype output, and the VESA
// extension (4F00h/4F01h) of the card the machine has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

#include "platform/sim/memory.h"
#include "platform/sim/vbe.h"

namespace sim {

class VideoBios {
 public:
  explicit VideoBios(Memory& memory) : memory_(memory) {}

  // What the POST leaves: mode 3, 80 columns, `rows` rows, the screen blank
  // in grey on black, the cursor at the top left in lines 6-7.
  void Reset(int rows);
  void SetCard(const VbeCard& card);
  const VbeBios& vbe() const { return vbe_; }
  // The BIOS's BEL: it sounds the speaker (the machine wires it).
  void OnBell(std::function<void()> bell) { bell_ = std::move(bell); }

  // 01h, 02h, 03h (page 0).
  void SetCursorShape(uint16_t shape);
  uint16_t CursorShape() const;
  void SetCursorPos(uint8_t row, uint8_t col);
  uint8_t CursorRow() const;
  uint8_t CursorCol() const;
  // 0Eh: the character at the cursor in the cell's attribute, the cursor
  // on; CR, LF, BS and BEL as controls; past the last row the whole screen
  // moves up a line.
  void Teletype(uint8_t c);

  // 4Fxxh with ES:DI at `buffer` (`length` bytes of it exist); returns AX.
  uint16_t Call(uint16_t ax, uint16_t cx, uint8_t* buffer, uint16_t length);
  struct Recorded {
    uint16_t ax, cx, result;  // AX and CX in, AX out
    bool operator==(const Recorded&) const = default;
  };
  // The last kCallHistory calls: a program that asks on every redraw keeps
  // its memory.
  static constexpr size_t kCallHistory = 1024;
  const std::deque<Recorded>& Calls() const { return calls_; }

 private:
  int Rows() const;
  int Cols() const;

  Memory& memory_;
  VbeBios vbe_{VbeCard{}};
  std::function<void()> bell_;
  std::deque<Recorded> calls_;
};

}  // namespace sim
