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
#include "tests/optimizer/korvane_banner.h"
#include "tests/support/dos_cases.h"
#include "tests/support/host_files.h"
#include "tests/support/sim_pc.h"

namespace korvane_test {

using Regs = std::vector<std::pair<uint8_t, uint8_t>>;

inline constexpr const char* kPath = "C:\\6X86\\KORVANE.EXE";

// Lines joined with CR LF, each one ended.
inline std::string Lines(const std::vector<std::string>& lines) { return sim_test::JoinCrLf(lines); }
using sim_test::SplitCrLf;

using sim_test::Card;

// The report of "KORVANE.EXE -V" in the DOSBox cases (korvane.cases beside
// this file): the usage pages after an unknown parameter as the real program
// writes them, kept in that one place.
inline std::string UsageReport() {
  for (const sim_test::DosCaseRun& run : sim_test::ReadDosCases(KORVANE_CASES).runs)
    if (run.command == "KORVANE.EXE -V") return run.out;
  return "";
}
inline const std::string kUsage = UsageReport();
inline const size_t kSecondPageAt = kUsage.find("\r\n    parameters: ") + 2;
inline constexpr const char* kPrompt = "    << Press any key for parameter descriptions >>";

inline std::string FirstPage(const std::string& arg) {
  const std::string unknown = "Unknown parameter on command line: ";
  std::string page = kUsage.substr(0, kSecondPageAt);
  size_t at = page.find(unknown + "-V\r\n");
  return at == std::string::npos ? "" : page.replace(at + unknown.size(), 2, arg);
}
inline std::string SecondPage() { return kUsage.substr(kSecondPageAt); }

struct Outcome : sim_test::ProgramRun {
  // Accesses to the configuration ports 22h/23h.
  size_t CfgPortAccesses() const {
    size_t n = 0;
    for (const sim::Access& a : log)
      if ((a.kind == sim::AccessKind::In || a.kind == sim::AccessKind::Out) && (a.port == 0x22 || a.port == 0x23))
        ++n;
    return n;
  }
};

class Pc : public sim_test::PcOf<Pc> {
 public:
  explicit Pc(const char* profile) : PcOf(profile) {}

  Pc& Set(const Regs& regs) {
    for (auto [index, value] : regs) m_.regs()->Set(index, value);
    return *this;
  }
  Pc& NoVbe() { return Vbe(sim::VbeCard{}); }

  Outcome Run(const std::string& args) {
    Outcome o;
    sim_test::RunProgram(m_, {&optimizer::Main, kPath, args, 'C', "\\6X86"}, o);
    return o;
  }

  sim::CpuState State() const { return m_.Save(); }
};

}  // namespace korvane_test
