// korvane -config on any korvane.cfg beside korvane. Input: a byte whose
// bits 0-1 pick the 6x86, 6x86L, 6x86MX or MII, bit 2 adds -verbose, bit 3
// -defbtb and bit 4 -nowb; then the file (none at all when the input ends
// there).
//
// What must hold: the values korvane read are those of the file's layout
// (tests/fuzz/cfg_model.h); exit code 0 only for a complete, valid file,
// and 3 with the one warning line of its error otherwise. From the open of
// the file on, the only register writes are the ARR bytes of the regions
// marked "Y", as the file gives them, in its order and only up to the line
// that stops the reading, MAPEN and ARREN for the run control, and, for a
// valid file, the bits the file sets or clears, each to the state it asks
// (the BTB's BTBTR_EN around TR2), the bytes it gives for DBR1-DBR3 and
// DOR0 and the halves of DIR3; CR0 and TR2 index 5 change only in the bits
// the file asks for, unless -nowb or -defbtb.
#include <cstdio>
#include <string>
#include <utility>

#include "optimizer/korvane.h"
#include "optimizer/optimizer.h"
#include "tests/fuzz/cfg_model.h"
#include "tests/fuzz/harness.h"

namespace {

constexpr const char* kCyrix[] = {"6x86", "6x86l", "6x86mx", "mii"};
constexpr uint8_t kVerbose = 0x04, kDefbtb = 0x08, kNowb = 0x10;

constexpr uint8_t kCcrIndex[6] = {0xC0, 0xC1, 0xC2, 0xC3, 0xE8, 0xE9};
constexpr uint8_t kCcr3 = 0xC3, kCcr5 = 0xE9, kMapen = 0xF0, kArren = 0x20;
constexpr uint8_t kRcr0 = 0xDC, kDbr0 = 0x30, kBtbtrEn = 0x40, kIdx34 = 0x34, kIdx38 = 0x38, kDir3 = 0xFC;
constexpr uint8_t kFirstArr = 0xC4, kLastArr = 0xDB;
constexpr uint8_t kByteIndex[4] = {0x31, 0x32, 0x33, 0x3C};  // DBR1-DBR3, DOR0
constexpr uint32_t kCd = 1u << 30, kNw = 1u << 29;
constexpr uint32_t kTr1Word5 = 0x28;

// What the file asks of one register: the bits it sets or clears.
struct Ask {
  uint8_t mask = 0, value = 0;
};
Ask Bits(const uint8_t* states, unsigned n) {
  Ask a;
  for (unsigned b = 0; b < n; ++b)
    if (states[b] <= 1) {
      a.mask |= static_cast<uint8_t>(1u << b);
      a.value |= static_cast<uint8_t>(states[b] << b);
    }
  return a;
}

// Every write the run makes from the open of the file on, against what the
// file allows.
std::string CheckWrites(sim::Machine& m, const fuzz::cfg::FileWindow& window, const fuzz::cfg::Read& file, bool valid,
                        uint8_t options, const sim::CpuState& before) {
  const fuzz::cfg::Values& v = file.values;
  Ask ask[256];
  if (valid) {
    for (int r = 0; r < 6; ++r) ask[kCcrIndex[r]] = Bits(v.ccrBits[r], 8);
    ask[kCcr3].mask &= static_cast<uint8_t>(~kMapen);
    ask[kCcr5].mask &= static_cast<uint8_t>(~kArren);
    for (int n = 0; n < 8; ++n) ask[kRcr0 + n] = Bits(v.rcrBits[n], 8);
    ask[kDbr0] = Bits(v.dbr0Bits, 8);
    ask[kIdx34] = Bits(v.reg34Bits, 8);
    ask[kIdx38] = Bits(v.reg38Bits, 8);
    if (v.dir3High < 16) ask[kDir3].mask |= 0xF0, ask[kDir3].value |= static_cast<uint8_t>(v.dir3High << 4);
    if (v.dir3Low < 16) ask[kDir3].mask |= 0x0F, ask[kDir3].value |= v.dir3Low;
  }
  Ask btb = valid && !(options & kDefbtb) ? Bits(v.btbBits, 5) : Ask{};
  uint32_t cr0Mask = 0, cr0Value = 0;
  if (valid && !(options & kNowb)) {
    if (v.cdValue <= 1) cr0Mask |= kCd, cr0Value |= v.cdValue ? kCd : 0;
    if (v.nwValue <= 1) cr0Mask |= kNw, cr0Value |= v.nwValue ? kNw : 0;
  }
  const int16_t bytes[4] = {v.dbrValue[0], v.dbrValue[1], v.dbrValue[2], v.dor0Value};

  // The bits written as the file asks, so that every one it asks for is seen.
  uint8_t done[256] = {};
  bool bytesDone[4] = {};
  uint32_t cr0Done = 0, btbDone = 0;
  uint8_t last[256];
  for (int i = 0; i < 256; ++i) last[i] = before.cfg[i];
  uint32_t cr0 = before.cr0, tr2 = 0, tr1 = before.tr1;
  size_t arr = 0;
  const sim::AccessLog& log = m.bus().Log();
  auto hex = [](uint32_t x) {
    char b[12];
    std::snprintf(b, sizeof b, "%02Xh", x);
    return std::string(b);
  };
  for (size_t k = 0; k < log.size(); ++k) {
    const sim::Access& a = log[k];
    bool inside = window.Opened(k);
    if (a.kind == sim::AccessKind::ReadCr0) cr0 = a.value;
    if (a.kind == sim::AccessKind::WriteTr1) tr1 = a.value;
    if (a.kind == sim::AccessKind::ReadTr2) tr2 = a.value;
    if (a.kind == sim::AccessKind::WriteCr0) {
      uint32_t changed = (a.value ^ cr0) & (kCd | kNw);
      if (inside && (changed & ~cr0Mask || (a.value & changed) != (cr0Value & changed)))
        return "CR0 written as " + hex(a.value) + " after " + hex(cr0);
      if (inside) cr0Done |= ~(a.value ^ cr0Value) & cr0Mask;
      cr0 = a.value;
    }
    if (a.kind == sim::AccessKind::WriteTr2 && inside) {
      uint32_t changed = a.value ^ tr2;
      if (tr1 != kTr1Word5 || changed & ~uint32_t{btb.mask} || (a.value & changed) != (btb.value & changed))
        return "TR2 word " + hex(tr1) + " written as " + hex(a.value) + " after " + hex(tr2);
      btbDone |= ~(a.value ^ btb.value) & btb.mask;
      tr2 = a.value;
    }
    bool data = a.port == 0x23 && (a.kind == sim::AccessKind::In || a.kind == sim::AccessKind::Out) && k > 0 &&
                log[k - 1].kind == sim::AccessKind::Out && log[k - 1].port == 0x22;
    if (!data) continue;
    uint8_t index = static_cast<uint8_t>(log[k - 1].value), value = static_cast<uint8_t>(a.value);
    if (a.kind == sim::AccessKind::In) {
      last[index] = value;
      continue;
    }
    uint8_t changed = static_cast<uint8_t>(value ^ last[index]);
    last[index] = value;
    if (!inside) continue;
    std::string what = "index " + hex(index) + " written as " + hex(value);
    if (index >= kFirstArr && index <= kLastArr) {
      if (arr >= file.arrWrites.size() || file.arrWrites[arr] != std::make_pair(index, value))
        return what + ": not the next ARR byte of a region marked Y";
      ++arr;
      continue;
    }
    bool byteRegister = false;
    for (int b = 0; b < 4; ++b)
      if (index == kByteIndex[b]) {
        byteRegister = true;
        if (!valid || bytes[b] > 255 || value != bytes[b]) return what + ": not the file's value";
        bytesDone[b] = true;
      }
    if (byteRegister) continue;
    Ask allowed = ask[index];
    uint8_t free = index == kCcr3 ? kMapen : index == kCcr5 ? kArren : index == kDbr0 && btb.mask ? kBtbtrEn : 0;
    if (!allowed.mask && !free) return what + ": a register the file leaves alone";
    uint8_t asked = static_cast<uint8_t>(changed & ~free);
    if (asked & ~allowed.mask || (value & asked) != (allowed.value & asked))
      return what + ", changing bits " + hex(asked) + " the file does not ask for";
    done[index] |= static_cast<uint8_t>(~(value ^ allowed.value) & allowed.mask);
  }
  if (arr != file.arrWrites.size())
    return std::to_string(arr) + " ARR bytes written, the file gives " + std::to_string(file.arrWrites.size());
  for (int i = 0; i < 256; ++i)
    if (done[i] != ask[i].mask) return "index " + hex(i) + " never written with bits " + hex(ask[i].mask & ~done[i]);
  for (int b = 0; b < 4; ++b)
    if (valid && bytes[b] < 256 && !bytesDone[b]) return "index " + hex(kByteIndex[b]) + " never written";
  if (cr0Done != cr0Mask) return "CR0 never written with bits " + hex(cr0Mask & ~cr0Done);
  if (btbDone != btb.mask) return "TR2 index 5 never written with bits " + hex(btb.mask & ~btbDone);
  return "";
}

// The lines that begin with "WARNING! ", each with its line end.
std::string Warnings(const std::string& out) {
  std::string w;
  for (size_t at = 0; (at = out.find("WARNING! ", at)) != std::string::npos;) {
    size_t end = out.find('\n', at);
    end = end == std::string::npos ? out.size() : end + 1;
    if (at == 0 || out[at - 1] == '\n') w += out.substr(at, end - at);
    at = end;
  }
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::cfg::FileInput input(data, size);

  sim::Machine m(kCyrix[input.options & 3]);
  std::string tail = "-config";
  if (input.options & kVerbose) tail += " -verbose";
  if (input.options & kDefbtb) tail += " -defbtb";
  if (input.options & kNowb) tail += " -nowb";
  fuzz::Run run;
  run.program = fuzz::PackageProgram(optimizer::Main, "KORVANE.EXE", tail);
  input.PutOn(run);
  fuzz::Expect expect;
  expect.exitCodes = {optimizer::kExitOk, optimizer::kExitConfigFailed};
  fuzz::cfg::FileWindow window;
  window.Attach(m);
  sim::CpuState before = m.Save();
  fuzz::Outcome o = fuzz::RunChecked(m, run, expect);

  fuzz::cfg::Read file = fuzz::cfg::ReadFile(input.bytes, fuzz::cfg::NoChange(), fuzz::cfg::Skipped::NoChange);
  bool valid = !input.missing && file.error == 0;
  fuzz::Require(window.Find(m), "korvane.cfg was not opened", o);
  std::string warning = input.missing ? "WARNING! Error while handling korvane.cfg: File not found (2)\r\n"
                        : valid ? ""
                                : "WARNING! Load Error on korvane.cfg: " + fuzz::cfg::ErrorText(file.error) + "\r\n";
  if (valid) {
    fuzz::Require(o.result.exitCode == optimizer::kExitOk,
                  "a valid file, and exit code " + std::to_string(o.result.exitCode), o);
    fuzz::Require(Warnings(o.out).empty(), "a warning for a valid file", o);
    fuzz::Require(o.out.find("Your processor is now set!\r\n") != std::string::npos, "no final line", o);
    std::string diff = fuzz::cfg::Difference(file.values, fuzz::cfg::Copy(optimizer::config));
    fuzz::Require(diff.empty(), "read: " + diff, o);
  } else {
    fuzz::Require(o.result.exitCode == optimizer::kExitConfigFailed,
                  "exit code " + std::to_string(o.result.exitCode) + ", not 3, for a file that fails", o);
    // The file's warning, then the run's closing one.
    std::string warnings = warning + "WARNING! Some problems encountered, process might have failed!\r\n";
    fuzz::Require(Warnings(o.out) == warnings, "the warnings are not \"" + warnings + "\"", o);
    fuzz::Require(o.out.find("Your processor is now ") == std::string::npos, "a final line for a failed file", o);
  }
  std::string bad = CheckWrites(m, window, file, valid, input.options, before);
  fuzz::Require(bad.empty(), bad, o);
  input.RequireKept(o, "korvane");
  return 0;
}
