// korvane run on a simulated PC built in the test: report, exit code,
// registers, accesses and the protocol checker.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "optimizer/korvane.h"
#include "platform/sim/access_log.h"
#include "platform/sim/machine.h"
#include "platform/sim/profiles.h"
#include "platform/sim/vbe.h"
#include "tests/support/host_files.h"

namespace korvane_test {

using Regs = std::vector<std::pair<uint8_t, uint8_t>>;

inline constexpr const char* kBanner = "Cyrix/IBM/ST 6x86 (M1/M2) processor optimizer v0.78";
inline constexpr const char* kPath = "C:\\6X86\\KORVANE.EXE";

// Lines joined with CR LF, each one ended.
inline std::string Lines(const std::vector<std::string>& lines) { return sim_test::JoinCrLf(lines); }
using sim_test::SplitCrLf;

// A VBE 2.0 card whose modes report the frame buffer at `lfb`.
inline sim::VbeCard Card(uint32_t lfb, uint32_t kb, std::vector<uint16_t> modes = {0x100, 0x101}) {
  sim::VbeCard c;
  c.present = true;
  c.oem = "Test card";
  c.memoryKb = kb;
  c.lfb = lfb;
  c.modes = std::move(modes);
  return c;
}

// The usage pages after an unknown parameter.
inline const std::vector<std::string> kPage1 = {
    "This program configures the 6x86 for high performance",
    "See the file KORVANE.TXT for details. Usage:",
    "KORVANE [-config][-x][-FLOP][-susphlt][-SADS][-MMXPLUS]",
    "        [-linbuf][-manbuf:ADDR,SIZE][-killbuf[:ADDR|ARR]][-justbuf]",
    "        [-nowb][-defbtb][-ARR0+1][-susphlt][-verbose][-peek][-force]",
    "    start program without parameters for default optimization.",
};
inline constexpr const char* kJustbufLine = "                -justbuf; Only process the LFB parameters, no other optimization";
inline const std::vector<std::string> kPage2Before = {
    "    parameters: -config ; Execute the config file korvane.cfg",
    "                -x      ; Set DBR0 bit 1",
    "                -FLOP   ; Fast Loop == Unset the SLOP bit",
    "                -susphlt; Set the SUSP_HLT bit",
    "                -SADS   ; Set the SADS bit",
    "                -MMXPLUS; Set the MMXPLUS bit (M2 only)",
    "                -linbuf ; Set an ARR to speed up the Linear Frame Buffer",
    "                -manbuf ; Manually define the address and size of the LFB:",
    "                          -manbuf:ADDR,SIZE ; ADDR and SIZE in MB",
    "                -killbuf; Clear the LFB ARR either automatically or manually:",
    "                          -killbuf[:ADDR|ARR] ; ADDR in MB",
};
inline const std::vector<std::string> kPage2After = {
    "                -nowb   ; Do not enable Write Back for L1",
    "                -defbtb ; Do not reconfigure the BTB",
    "                -ARR0+1 ; Setup ARR0 and ARR1 to recommended values",
    "                -verbose; Show a message for every execution step",
    "                -peek   ; Just show the bit states (highest priority)",
    "                -force  ; Forces optimization even if the program does not",
    "                          detect a 6x86 CPU (if not detected, set to M2)",
    "    You can also use only the 1st letter of the parameters (ex. -peek <=> -p)",
};
inline constexpr const char* kPrompt = "    << Press any key for parameter descriptions >>";

inline std::string FirstPage(const std::string& arg) {
  return Lines({"", kBanner, "", "Unknown parameter on command line: " + arg, ""}) + Lines(kPage1);
}
// The 80-character line has no line end of its own: on the screen the wrap
// at column 80 ends it, on the report stream the next line follows it.
inline std::string SecondPage() { return Lines(kPage2Before) + kJustbufLine + Lines(kPage2After); }

struct Outcome {
  std::string out;
  int code = -1;
  bool stopped = false;
  std::vector<std::string> protocol;
  std::vector<sim::Access> log;

  std::vector<std::string> lines() const { return SplitCrLf(out); }
  bool HasLine(const std::string& l) const {
    for (const std::string& x : lines())
      if (x == l) return true;
    return false;
  }
  // Accesses to the configuration ports 22h/23h.
  size_t CfgPortAccesses() const {
    size_t n = 0;
    for (const sim::Access& a : log)
      if ((a.kind == sim::AccessKind::In || a.kind == sim::AccessKind::Out) && (a.port == 0x22 || a.port == 0x23))
        ++n;
    return n;
  }
};

class Pc {
 public:
  explicit Pc(const char* profile) : m_(*sim::FindProfile(profile)) {}

  Pc& Set(const Regs& regs) {
    for (auto [index, value] : regs) m_.regs()->Set(index, value);
    return *this;
  }
  Pc& Cr0(uint32_t v) {
    m_.cpu().SetCr0(v);
    return *this;
  }
  Pc& Tr2(int word, uint32_t v) {
    m_.cpu().SetTr2Word(word, v);
    return *this;
  }
  Pc& Vbe(const sim::VbeCard& card) {
    sim::BiosSettings b = m_.Bios();
    b.vbe = card;
    m_.SetBios(b);
    return *this;
  }
  Pc& NoVbe() { return Vbe(sim::VbeCard{}); }

  Outcome Run(const std::string& args) {
    sim::Program p;
    p.main = &optimizer::Main;
    p.path = kPath;
    p.commandTail = args;
    p.directory = "\\6X86";
    Outcome o;
    m_.ClearAccessLog();
    m_.checker().Clear();
    sim::RunResult r = m_.Run(p, [&o](const char* d, std::size_t n) {
      o.out.append(d, n);
      return true;
    });
    o.code = r.exitCode;
    o.stopped = r.stopped;
    o.protocol = m_.ProtocolEntries();
    o.log = m_.AccessLog();
    return o;
  }

  uint8_t Reg(uint8_t index) { return m_.regs()->Get(index); }
  uint32_t Cr0() { return m_.cpu().Cr0(); }
  uint32_t Tr2(int word) { return m_.cpu().Tr2Word(word); }
  sim::CpuState State() const { return m_.Save(); }
  sim::Machine& machine() { return m_; }

 private:
  sim::Machine m_;
};

}  // namespace korvane_test
