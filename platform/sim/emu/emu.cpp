// DOS's loader for an MZ executable: the load module placed one paragraph
// block after the PSP, its segment fix-ups applied, the PSP completed, and
// the registers as DOS hands them to the program.
#include "platform/sim/emu/emu.h"

#include <utility>

#include "platform/sim/emu/emu_core.h"

namespace sim::emu {

namespace {
struct MzHeader {
  uint16_t lastPageBytes, pages, relocations, headerParagraphs, minAlloc, maxAlloc, ss, sp, checksum, ip, cs,
      relocationTable;
};

uint16_t Word(const std::vector<uint8_t>& f, size_t at) { return static_cast<uint16_t>(f[at] | f[at + 1] << 8); }

MzHeader Header(const std::vector<uint8_t>& f) {
  MzHeader h;
  uint16_t* w = &h.lastPageBytes;
  for (int i = 0; i < 12; ++i) w[i] = Word(f, 2 + 2 * i);
  return h;
}

// The load module's bytes in the file: after the header, up to the size the
// page count gives.
size_t ImageEnd(const MzHeader& h) {
  return h.pages * size_t{512} - (h.lastPageBytes ? 512 - h.lastPageBytes : 0);
}

void Load(Core& core, const std::vector<uint8_t>& file) {
  Machine& m = core.machine();
  Memory& mem = m.memory();
  MzHeader h = Header(file);
  const uint16_t psp = m.process().Psp(), load = static_cast<uint16_t>(psp + 0x10);
  size_t begin = h.headerParagraphs * size_t{16}, end = ImageEnd(h);
  for (size_t i = begin; i < end; ++i) mem.Poke(Memory::Linear(load, 0) + static_cast<uint32_t>(i - begin), file[i]);
  for (size_t r = 0; r < h.relocations; ++r) {
    size_t at = h.relocationTable + 4 * r;
    uint16_t off = Word(file, at), seg = static_cast<uint16_t>(Word(file, at + 2) + load);
    mem.FarPoke16(seg, off, static_cast<uint16_t>(mem.FarPeek16(seg, off) + load));
  }

  // The PSP as DOS leaves it besides the tail and environment (DosProcess):
  // the top of memory, the caller's INT 22h-24h, the handle table (0-2 CON,
  // 3 AUX, 4 PRN) and the far call to DOS at 50h.
  mem.FarPoke16(psp, 0x02, kMemoryTop);
  for (int i = 0; i < 3; ++i) {
    platform::FarPtr v = core.Vector(static_cast<uint8_t>(0x22 + i));
    mem.FarPoke16(psp, static_cast<uint16_t>(0x0A + 4 * i), v.offset);
    mem.FarPoke16(psp, static_cast<uint16_t>(0x0C + 4 * i), v.segment);
  }
  mem.FarPoke16(psp, 0x16, psp);
  const uint8_t handles[5] = {1, 1, 1, 0, 2};
  for (uint16_t i = 0; i < 20; ++i) mem.FarPoke(psp, static_cast<uint16_t>(0x18 + i), i < 5 ? handles[i] : 0xFF);
  mem.FarPoke16(psp, 0x32, 20);
  mem.FarPoke16(psp, 0x34, 0x18);
  mem.FarPoke16(psp, 0x36, psp);
  mem.FarPoke(psp, 0x50, 0xCD), mem.FarPoke(psp, 0x51, 0x21), mem.FarPoke(psp, 0x52, 0xCB);
  core.psp = psp;
  core.dta = {0x80, psp};

  for (int reg : {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_ESI, UC_X86_REG_EDI,
                  UC_X86_REG_EBP})
    core.Set(reg, 0);
  core.Set(UC_X86_REG_DS, psp), core.Set(UC_X86_REG_ES, psp);
  core.Set(UC_X86_REG_SS, static_cast<uint16_t>(load + h.ss)), core.Set(UC_X86_REG_ESP, h.sp);
  core.Set(UC_X86_REG_CS, static_cast<uint16_t>(load + h.cs)), core.Set(UC_X86_REG_EIP, h.ip);
}
}  // namespace

std::string CheckExecutable(const std::vector<uint8_t>& file, uint16_t loadSegment) {
  if (file.size() < 28 || !((file[0] == 'M' && file[1] == 'Z') || (file[0] == 'Z' && file[1] == 'M')))
    return "not an MZ executable";
  MzHeader h = Header(file);
  size_t begin = h.headerParagraphs * size_t{16}, end = ImageEnd(h);
  if (h.pages == 0 || h.lastPageBytes >= 512 || begin < 28 || end > file.size() || begin > end)
    return "the MZ header does not match the file";
  if (h.relocations && h.relocationTable + 4 * size_t{h.relocations} > begin)
    return "the segment fix-ups lie outside the header";
  uint64_t paragraphs = (end - begin + 15) / 16 + h.minAlloc;
  if (loadSegment + paragraphs > kMemoryTop) return "too big for conventional memory";
  for (size_t r = 0; r < h.relocations; ++r) {
    size_t at = h.relocationTable + 4 * r;
    if (uint64_t{Word(file, at + 2)} * 16 + Word(file, at) + 2 > end - begin)
      return "a segment fix-up lies outside the load module";
  }
  return "";
}

std::function<void()> ExecutableMain(Machine& m, std::vector<uint8_t> file, Report* report) {
  return [&m, file = std::move(file), report] {
    std::string why = CheckExecutable(file, m.process().Psp() + 0x10);
    if (!why.empty()) m.Stop("DOS cannot load " + m.process().Path() + ": " + why);
    Report own;
    Core core(m, report ? *report : own);
    core.InstallVectors();
    InstallDosHandlers(core);
    Load(core, file);
    core.Run();
  };
}

}  // namespace sim::emu
