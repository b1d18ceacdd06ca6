// The BIOS at register level: INT 10h, 15h, 16h and 1Ah over the machine's
// video BIOS, keyboard and clock, answering as a PC's BIOS does.
#include <cstdio>
#include <vector>

#include "platform/sim/emu/emu_core.h"

namespace sim::emu {

namespace {
std::string Unknown(uint8_t vector, uint8_t ah) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "INT %02Xh AH=%02Xh: not offered", vector, ah);
  return buf;
}

void Video(Core& c) {
  Machine& m = c.machine();
  VideoBios& v = m.video();
  switch (c.AH()) {
    case 0x01:
      v.SetCursorShape(c.Get16(UC_X86_REG_CX));
      break;
    case 0x02:
      v.SetCursorPos(static_cast<uint8_t>(c.Get16(UC_X86_REG_DX) >> 8), static_cast<uint8_t>(c.Get16(UC_X86_REG_DX)));
      break;
    case 0x03:
      c.Set(UC_X86_REG_CX, v.CursorShape());
      c.Set(UC_X86_REG_DX, static_cast<uint16_t>(v.CursorRow() << 8 | v.CursorCol()));
      break;
    case 0x0E:
      v.Teletype(c.AL());
      break;
    case 0x4F: {
      // The block at ES:DI: 512 bytes for 4F00h, 256 for the others.
      uint16_t length = c.AL() == 0x00 ? 512 : 256;
      uint16_t es = c.Get16(UC_X86_REG_ES), di = c.Get16(UC_X86_REG_DI);
      std::vector<uint8_t> block(length);
      c.ReadBlock(es, di, block.data(), length);
      c.SetAX(v.Call(c.Get16(UC_X86_REG_AX), c.Get16(UC_X86_REG_CX), block.data(), length));
      c.WriteBlock(es, di, block.data(), length);
      break;
    }
    default:
      c.Log(Unknown(0x10, c.AH()) + ", nothing changed");
  }
}

void Keyboard(Core& c) {
  Machine& m = c.machine();
  switch (c.AH()) {
    case 0x00:
      c.SetAX(m.ReadKey());
      break;
    case 0x01:
      c.SetReturnFlag(kZero, !m.KeyWaiting());
      break;
    case 0x05:  // store a key word (CX) in the buffer; AL 1 when it is full
      c.SetAL(m.keyboard().Store(c.Get16(UC_X86_REG_CX)) ? 0 : 1);
      break;
    default:
      c.Log(Unknown(0x16, c.AH()) + ", nothing changed");
  }
}

void System(Core& c) {
  if (c.AH() == 0x86) {  // wait CX:DX microseconds
    c.Account();
    uint32_t us = uint32_t{c.Get16(UC_X86_REG_CX)} << 16 | c.Get16(UC_X86_REG_DX);
    c.machine().clock().AdvanceMicroseconds(static_cast<double>(us), c.machine().cpu().InterruptsEnabled());
    c.SetReturnFlag(kCarry, false);
    return;
  }
  c.Log(Unknown(0x15, c.AH()) + ", carry set, AH 86h");
  c.SetAH(0x86);
  c.SetReturnFlag(kCarry, true);
}

void Time(Core& c) {
  if (c.AH() == 0x00) {  // the tick count the BIOS keeps, no midnight passed
    uint32_t low = c.memory().FarPeek16(platform::kBiosDataSegment, platform::kBdaTimerTicks);
    uint32_t high = c.memory().FarPeek16(platform::kBiosDataSegment, platform::kBdaTimerTicks + 2);
    c.Set(UC_X86_REG_CX, high), c.Set(UC_X86_REG_DX, low), c.SetAL(0);
    return;
  }
  c.Log(Unknown(0x1A, c.AH()) + ", carry set");
  c.SetReturnFlag(kCarry, true);
}
}  // namespace

bool ServeBios(Core& core, uint8_t vector) {
  switch (vector) {
    case 0x10: Video(core); return true;
    case 0x15: System(core); return true;
    case 0x16: Keyboard(core); return true;
    case 0x1A: Time(core); return true;
    default: return false;
  }
}

}  // namespace sim::emu
