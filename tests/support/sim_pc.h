// What the in-process harnesses share: a PC of a profile set up before a
// run, one run of a program with its report, exit code, access log and
// protocol entries, and a VBE card.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/access_log.h"
#include "platform/sim/machine.h"
#include "platform/sim/profiles.h"
#include "platform/sim/vbe.h"
#include "tests/support/host_files.h"

namespace sim_test {

// A VBE 2.0 card whose modes report the frame buffer at `lfb`.
inline sim::VbeCard Card(uint32_t kb, uint32_t lfb, std::vector<uint16_t> modes = {0x100, 0x101},
                         std::string oem = "Test card") {
  sim::VbeCard c;
  c.present = true;
  c.oem = std::move(oem);
  c.memoryKb = kb;
  c.lfb = lfb;
  c.modes = std::move(modes);
  return c;
}

// The text of screen rows from..to, trailing blanks removed.
inline std::vector<std::string> Rows(const sim::Machine& m, int from, int to) {
  std::vector<std::string> r;
  for (int y = from; y <= to; ++y) r.push_back(m.screen().RowText(y));
  return r;
}

// One run of a program.
struct ProgramRun {
  std::string out;  // the report stream
  int code = -1;
  bool stopped = false;
  std::string stopReason;
  std::vector<std::string> protocol;
  std::vector<sim::Access> log;

  std::vector<std::string> lines() const { return SplitCrLf(out); }
  bool HasLine(const std::string& l) const {
    for (const std::string& x : lines())
      if (x == l) return true;
    return false;
  }
};

// Runs the program with the access log and the checker cleared first;
// `beforeWrite` is called before each write to the report stream.
inline void RunProgram(sim::Machine& m, const sim::Program& p, ProgramRun& run,
                       const std::function<void()>& beforeWrite = nullptr) {
  m.bus().ClearLog();
  m.checker().Clear();
  sim::RunResult r = m.Run(p, [&](const char* d, std::size_t n) {
    if (beforeWrite) beforeWrite();
    run.out.append(d, n);
    return true;
  });
  run.code = r.exitCode;
  run.stopped = r.stopped;
  run.stopReason = r.stopReason;
  run.protocol = m.checker().Entries();
  run.log.assign(m.bus().Log().begin(), m.bus().Log().end());
}

// A PC of a profile, set up before a run; the setters return the harness's
// own PC so that they chain with its own.
template <class Pc>
class PcOf {
 public:
  explicit PcOf(const char* profile) : m_(*sim::FindProfile(profile)) {}

  Pc& Cr0(uint32_t v) {
    m_.cpu().SetCr0(v);
    return Self();
  }
  Pc& Tr2(int word, uint32_t v) {
    m_.cpu().SetTr2Word(word, v);
    return Self();
  }
  Pc& Vbe(const sim::VbeCard& card) {
    sim::BiosSettings b = m_.Bios();
    b.vbe = card;
    m_.SetBios(b);
    return Self();
  }

  uint8_t Reg(uint8_t index) { return m_.regs()->Get(index); }
  uint32_t Cr0() { return m_.cpu().Cr0(); }
  uint32_t Tr2(int word) { return m_.cpu().Tr2Word(word); }
  sim::Machine& machine() { return m_; }

 protected:
  Pc& Self() { return static_cast<Pc&>(*this); }
  sim::Machine m_;
};

}  // namespace sim_test
