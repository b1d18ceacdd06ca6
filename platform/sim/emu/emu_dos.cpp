// DOS at register level: INT 20h and the INT 21h functions over the
// simulated DOS (DosFs), each answering as DOS does (carry and AX for an
// error); DOS's calls of the program's INT 23h and INT 24h handlers, whose
// answers it honours.
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/sim/emu/emu_core.h"

namespace sim::emu {

namespace {
// The PSP fields DOS keeps the caller's INT 22h-24h in, and puts back at the end.
constexpr uint16_t kPspSavedVectors = 0x0A;

using R = int;
constexpr R BX = UC_X86_REG_BX, CX = UC_X86_REG_CX, DX = UC_X86_REG_DX, SI = UC_X86_REG_SI,
            DI = UC_X86_REG_DI, DS = UC_X86_REG_DS, ES = UC_X86_REG_ES;

// Carry clear, or set with the error in AX.
void Answer(Core& c, uint16_t error) {
  if (error) c.SetAX(error);
  c.SetReturnFlag(kCarry, error != 0);
}

std::string Path(Core& c, R segment, R offset) {
  // Longer than any DOS path, so that DosFs itself refuses an overlong one.
  return c.ReadAsciz(c.Get16(segment), c.Get16(offset), 256);
}

[[noreturn]] void Terminate(Core& c, uint8_t code) {
  for (int i = 0; i < 3; ++i) {  // INT 22h-24h as the parent had them
    uint16_t at = static_cast<uint16_t>(kPspSavedVectors + 4 * i);
    c.SetVector(static_cast<uint8_t>(0x22 + i),
                {c.memory().FarPeek16(c.psp, at), c.memory().FarPeek16(c.psp, static_cast<uint16_t>(at + 2))});
  }
  c.machine().Exit(code);
}

void Dos21(Core& c) {
  DosFs& d = c.machine().dos();
  uint16_t handle = 0, done = 0;
  switch (c.AH()) {
    case 0x00:
      Terminate(c, 0);
    case 0x0E:
      c.SetAL(d.SetDrive(static_cast<uint8_t>(c.Get16(DX))));
      break;
    case 0x19:
      c.SetAL(d.GetDrive());
      break;
    case 0x1A:
      c.dta = {c.Get16(DX), c.Get16(DS)};
      break;
    case 0x25:
      c.SetVector(c.AL(), {c.Get16(DX), c.Get16(DS)});
      break;
    case 0x2E:
      d.SetVerify(c.AL() != 0);
      break;
    case 0x30:  // MS-DOS 5.0
      c.SetAX(0x0005);
      c.Set(BX, 0), c.Set(CX, 0);
      break;
    case 0x35: {
      platform::FarPtr v = c.Vector(c.AL());
      c.Set(BX, v.offset), c.Set(ES, v.segment);
      break;
    }
    case 0x39:
      Answer(c, d.MkDir(Path(c, DS, DX).c_str()));
      break;
    case 0x3A:
      Answer(c, d.RmDir(Path(c, DS, DX).c_str()));
      break;
    case 0x3B:
      Answer(c, d.ChDir(Path(c, DS, DX).c_str()));
      break;
    case 0x3C: {
      uint16_t e = d.Create(Path(c, DS, DX).c_str(), static_cast<uint8_t>(c.Get16(CX)), handle);
      if (!e) c.SetAX(handle);
      Answer(c, e);
      break;
    }
    case 0x3D: {
      uint16_t e = d.Open(Path(c, DS, DX).c_str(), c.AL(), handle);
      if (!e) c.SetAX(handle);
      Answer(c, e);
      break;
    }
    case 0x3E:
      Answer(c, d.Close(c.Get16(BX)));
      break;
    case 0x3F:
    case 0x40: {
      // DOS moves the bytes from or to DS:DX while it serves the call (after
      // a Ctrl-Break handler, say); only a buffer that wraps round its
      // segment goes through a copy.
      uint16_t n = c.Get16(CX), ds = c.Get16(DS), dx = c.Get16(DX);
      uint32_t at = Memory::Linear(ds, dx);
      bool direct = dx + uint32_t{n} <= 0x10000 && at + n <= Memory::kSize;
      std::vector<uint8_t> copy(direct ? 0 : n);
      uint8_t* buffer = direct ? c.memory().Bytes().data() + at : copy.data();
      uint16_t e;
      if (c.AH() == 0x3F) {
        e = d.Read(c.Get16(BX), buffer, n, done);
        if (!e && !direct) c.WriteBlock(ds, dx, copy.data(), done);
      } else {
        if (!direct) c.ReadBlock(ds, dx, copy.data(), n);
        e = d.Write(c.Get16(BX), buffer, n, done);
      }
      if (!e) c.SetAX(done);
      Answer(c, e);
      break;
    }
    case 0x41:
      Answer(c, d.Delete(Path(c, DS, DX).c_str()));
      break;
    case 0x42: {
      uint32_t position = 0;
      int32_t offset = static_cast<int32_t>(uint32_t{c.Get16(CX)} << 16 | c.Get16(DX));
      uint16_t e = d.Seek(c.Get16(BX), c.AL(), offset, position);
      if (!e) c.SetAX(static_cast<uint16_t>(position)), c.Set(DX, position >> 16);
      Answer(c, e);
      break;
    }
    case 0x47: {
      char path[64] = {};
      uint16_t e = d.GetCurDir(static_cast<uint8_t>(c.Get16(DX)), path);
      if (!e) c.WriteBlock(c.Get16(DS), c.Get16(SI), path, strnlen(path, sizeof path - 1) + 1);
      Answer(c, e);
      break;
    }
    case 0x48: {
      // The package only asks what it could have (BX = FFFFh); a block
      // that fits is handed out at the top of conventional memory.
      uint16_t want = c.Get16(BX);
      uint16_t largest = want == 0xFFFF ? d.QueryLargestBlock() : d.LargestBlock();
      if (want > largest) {
        c.Set(BX, largest);
        Answer(c, platform::kDosNotEnoughMemory);
      } else {
        c.SetAX(static_cast<uint16_t>(kMemoryTop - want));
        Answer(c, 0);
      }
      break;
    }
    case 0x49:
      Answer(c, 0);
      break;
    case 0x4C:
      Terminate(c, c.AL());
    case 0x4E:
    case 0x4F: {
      platform::DosDta dta;
      c.ReadBlock(c.dta.segment, c.dta.offset, &dta, sizeof dta);
      uint16_t e = c.AH() == 0x4E ? d.FindFirst(Path(c, DS, DX).c_str(), static_cast<uint8_t>(c.Get16(CX)), dta)
                                  : d.FindNext(dta);
      c.WriteBlock(c.dta.segment, c.dta.offset, &dta, sizeof dta);
      Answer(c, e);
      break;
    }
    case 0x54:
      c.SetAL(d.GetVerify() ? 1 : 0);
      break;
    case 0x56: {
      std::string to = Path(c, ES, DI);
      Answer(c, d.Rename(Path(c, DS, DX).c_str(), to.c_str()));
      break;
    }
    case 0x59: {
      platform::DosExtError e = d.ExtendedError();
      c.SetAX(e.error);
      c.Set(BX, static_cast<uint16_t>(e.errorClass << 8 | e.action));
      c.Set(CX, static_cast<uint16_t>(e.locus << 8 | (c.Get16(CX) & 0xFF)));
      break;
    }
    default: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "INT 21h AH=%02Xh: not offered, carry set, AX 1", c.AH());
      c.Log(buf);
      Answer(c, platform::kDosInvalidFunction);
    }
  }
}

// The registers DOS keeps around its call of a program's handler.
struct Saved {
  uint32_t regs[14];
  static constexpr int kIds[14] = {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX,
                                   UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP, UC_X86_REG_ESP,
                                   UC_X86_REG_DS,  UC_X86_REG_ES,  UC_X86_REG_SS,  UC_X86_REG_CS,
                                   UC_X86_REG_EIP, UC_X86_REG_EFLAGS};
  explicit Saved(Core& c) {
    for (int i = 0; i < 14; ++i) regs[i] = c.Get(kIds[i]);
  }
  void Restore(Core& c) const {
    for (int i = 0; i < 14; ++i) c.Set(kIds[i], regs[i]);
  }
};
}  // namespace

bool ServeDos(Core& core, uint8_t vector) {
  if (vector == 0x20) Terminate(core, 0);
  if (vector != 0x21) return false;
  Dos21(core);
  return true;
}

void InstallDosHandlers(Core& core) {
  Machine& m = core.machine();
  DosFs::Handlers h;
  // DOS's frame below the handler's own: the caller's AX BX CX DX SI DI BP
  // DS ES, then the IP, CS, FLAGS of its INT 21h (on the stack already).
  h.critical = [&core](uint8_t ah, uint8_t code) -> uint8_t {
    Saved saved(core);
    for (int id : {UC_X86_REG_ES, UC_X86_REG_DS, UC_X86_REG_BP, UC_X86_REG_DI, UC_X86_REG_SI, UC_X86_REG_DX,
                   UC_X86_REG_CX, UC_X86_REG_BX, UC_X86_REG_AX})
      core.Push16(core.Get16(id));
    core.SetAX(static_cast<uint16_t>(ah << 8 | core.machine().dos().GetDrive()));
    core.Set(UC_X86_REG_DI, code);
    core.Set(UC_X86_REG_BP, kRomSegment);
    core.Set(UC_X86_REG_SI, kDeviceHeader);
    core.CallHandler(platform::kIntCriticalError, kCriticalReturn);
    uint8_t answer = core.AL();
    saved.Restore(core);
    return answer;
  };
  // An IRET (or a far return with carry clear) goes on; a far return with
  // carry set ends the program.
  h.ctrlBreak = [&core] {
    Saved saved(core);
    uint16_t sp = core.Get16(UC_X86_REG_SP);
    core.CallHandler(platform::kIntCtrlBreak, kBreakReturn);
    bool goOn = true;
    if (core.Get16(UC_X86_REG_SP) != sp) goOn = !(core.Get(UC_X86_REG_EFLAGS) & kCarry);  // FLAGS left on the stack
    saved.Restore(core);
    return goOn;
  };
  h.abort = [&m](const std::string& why) { m.Stop("DOS ended the program (" + why + ")"); };
  h.powerCut = [&m](const std::string& why) { m.Stop(why); };
  m.dos().SetHandlers(std::move(h));
}

}  // namespace sim::emu
