#include "tests/emu/engines.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>

#include "cpuidtoggle/lumiket.h"
#include "installer/installer.h"
#include "optimizer/korvane.h"
#include "platform/sim/access_log.h"
#include "platform/sim/emu/emu.h"
#include "platform/sim/machine.h"
#include "setup/palvern.h"
#include "tests/support/host_files.h"

namespace emu_test {

namespace fs = std::filesystem;

namespace {
struct Logic {
  const char* file;
  void (*main)();
};
const Logic kLogic[] = {
    {"KORVANE.EXE", &optimizer::Main},
    {"LUMIKET.EXE", &cpuidtoggle::Main},
    {"PALVERN.EXE", &setup::Main},
    {"INSTALL.EXE", &installer::Main},
};

std::string DosPath(const std::string& program) {
  return program.find('\\') == std::string::npos ? "C:\\6X86\\" + program : program;
}

std::string FileName(const std::string& dosPath) { return dosPath.substr(dosPath.rfind('\\') + 1); }

void (*HostMain(const std::string& file))() {
  for (const Logic& l : kLogic)
    if (file == l.file) return l.main;
  return nullptr;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Every file under the drive folder, by its path there.
std::map<std::string, std::string> Files(const fs::path& drive) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(drive))
    if (e.is_regular_file()) files[fs::relative(e.path(), drive).string()] = sim_test::ReadHost(e.path());
  return files;
}

// The performance counter's count and define register.
constexpr int kCounter = 0x18, kCounterDefine = 0x10;
constexpr uint8_t kCountCoreClocks = 0xF2;

std::string State(const sim::CpuState& s) {
  std::string t = s.profile + " " + std::to_string(s.mhz) + " cfg";
  char buf[16];
  for (int i = 0; i < 256; ++i) {
    if (i >= kCounter && i < kCounter + 4)
      t += " ..";
    else
      std::snprintf(buf, sizeof buf, " %02X", s.cfg[i]), t += buf;
  }
  std::snprintf(buf, sizeof buf, " cr0 %08X", s.cr0), t += buf;
  std::snprintf(buf, sizeof buf, " tr1 %08X", s.tr1), t += buf;
  for (uint32_t w : s.tr2) std::snprintf(buf, sizeof buf, " %08X", w), t += buf;
  return t;
}
}  // namespace

ScenarioResult RunScenario(const Scenario& s, Engine engine) {
  sim_test::TempDir dir;
  const fs::path c = dir.Path() / "C";
  fs::create_directories(c / "6X86");
  for (const char* f : {"KORVANE.EXE", "LUMIKET.EXE", "PALVERN.EXE", "INSTALL.EXE", "KORVANE.TXT", "PALVERN.TXT"})
    if (fs::exists(fs::path(DIST_DIR) / f)) fs::copy_file(fs::path(DIST_DIR) / f, c / "6X86" / f);

  for (const auto& [path, bytes] : s.files) sim_test::WriteHost(sim_test::HostPathOnDrive(c, path), bytes);
  ScenarioResult result;
  sim::CpuState state = sim::FindProfile(s.profile)->powerOn;
  if (s.mhz) state.mhz = s.mhz;
  for (size_t i = 0; i < s.steps.size(); ++i) {
    const Step& step = s.steps[i];
    // Each run on a machine powered up with the state the last one left,
    // as simpc run does.
    sim::Machine m;
    m.Load(state);
    m.dos().Mount('C', c);
    m.video().Reset(s.rows);
    if (!step.keys.empty()) m.keyboard().SetScript(sim::ParseKeyScript(step.keys).keys);
    StepResult r;
    m.OnKeyWait([&r](const std::string& snapshot) { r.screens.push_back(snapshot); });
    if (i + 1 == s.steps.size() && s.faults) s.faults(m.dos().faults());

    sim::Program p;
    p.path = DosPath(step.program);
    p.commandTail = step.tail;
    p.drive = 'C';
    p.directory = p.path.substr(2, p.path.rfind('\\') - 2);
    if (p.directory.empty()) p.directory = "\\";
    sim::emu::Report report;
    if (engine == Engine::kHost) {
      p.main = HostMain(Upper(FileName(p.path)));
    } else {
      std::string bytes = sim_test::ReadHost(sim_test::HostPathOnDrive(c, p.path));
      p.emulated = true;
      p.main = sim::emu::ExecutableMain(m, std::vector<uint8_t>(bytes.begin(), bytes.end()), &report);
    }
    m.bus().ClearLog();
    sim::RunResult end = m.Run(p, [&r](const char* data, std::size_t n) {
      r.out.append(data, n);
      return true;
    });
    if (!end.stopped && end.exitCode < 100) m.checker().CheckEndOfRun();
    r.exitCode = end.exitCode;
    r.stopReason = end.stopReason;
    r.accesses = sim::FormatAccesses(m.bus().Log());
    r.dosCalls = m.dos().Log();
    r.protocol = m.checker().Entries();
    r.emuLog = report.log;
    r.instructions = report.instructions;
    state = m.Save();
    result.steps.push_back(std::move(r));
  }
  result.files = Files(c);
  result.state = State(state);
  result.counting = state.cfg[kCounterDefine] == kCountCoreClocks;
  for (int i = 0; i < 4; ++i) result.counter |= uint32_t{state.cfg[kCounter + i]} << (8 * i);
  return result;
}

// ---- comparison ----------------------------------------------------------------

namespace {
// The fields that may differ, each held to what it may be instead.
//
// The run-time error address: the host engine has no instruction pointer
// and reports its count of platform operations in its place; the emulated
// engine reports the faulting instruction as DOS would.
bool ErrorAddressLine(const std::string& a, const std::string& b) {
  static const std::regex address(R"((Error address in hex: |Runtime error \d+ at )[0-9A-F]{4}:[0-9A-F]{4})");
  std::string x = std::regex_replace(a, address, "$1....:...."), y = std::regex_replace(b, address, "$1....:....");
  return x != a && x == y;
}

// palvern's counter screen: the count of core clocks the performance
// counter has reached when the screen is drawn, "0000 085Ah". A running
// count must have run in both engines (above 0); where they differ it is
// only by the instructions that have passed.
bool CounterLine(const std::string& a, const std::string& b) {
  const std::string head = "(Counter count): ";
  size_t at = a.find(head);
  if (at == std::string::npos || b.find(head) != at || a.size() != b.size()) return false;
  at += head.size();
  auto count = [&](const std::string& s) {
    unsigned high = 0, low = 0;
    return std::sscanf(s.c_str() + at, "%4x %4xh", &high, &low) == 2 ? (uint64_t{high} << 16 | low) : 0;
  };
  std::string x = a, y = b;
  x.replace(at, 10, 10, '.'), y.replace(at, 10, 10, '.');
  return x == y && count(a) > 0 && count(b) > 0;
}

std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at <= s.size()) {
    size_t end = s.find('\n', at);
    if (end == std::string::npos) end = s.size();
    lines.push_back(s.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::string CompareText(const std::string& what, const std::string& a, const std::string& b) {
  std::vector<std::string> x = Lines(a), y = Lines(b);
  for (size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
    std::string l = i < x.size() ? x[i] : "(none)", r = i < y.size() ? y[i] : "(none)";
    if (l == r || ErrorAddressLine(l, r) || CounterLine(l, r)) continue;
    return what + ", line " + std::to_string(i + 1) + ": host \"" + l + "\", emulated \"" + r + "\"";
  }
  return "";
}

std::string CompareList(const std::string& what, const std::vector<std::string>& a,
                        const std::vector<std::string>& b,
                        const std::function<bool(size_t, const std::string&, const std::string&)>& mayDiffer = {}) {
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    std::string l = i < a.size() ? a[i] : "(none)", r = i < b.size() ? b[i] : "(none)";
    if (l != r && !(mayDiffer && i < a.size() && i < b.size() && mayDiffer(i, l, r)))
      return what + " " + std::to_string(i + 1) + ": host \"" + l + "\", emulated \"" + r + "\"";
  }
  return "";
}

// "in 61 2C IF": the kind, port and IF flag, and the value.
struct Parsed {
  std::string kind, port;
  unsigned value = 0;
  bool interrupts = false;
};
Parsed Parse(const std::string& access) {
  Parsed p;
  char kind[8] = {}, port[8] = {};
  unsigned value = 0;
  std::sscanf(access.c_str(), "%7s %7s %x", kind, port, &value);
  p.kind = kind, p.port = port, p.value = value;
  p.interrupts = access.find(" IF") != std::string::npos;
  return p;
}

// Port accesses whose value depends on the moment it is made, so on the
// instructions the program executes between them (the host engine counts
// platform operations instead): channel 2's count (in 42), port 61h's
// refresh toggle and channel 2 output (bits 4 and 5), and the 6x86's
// performance counter (in 23 after index 18h-1Bh), which counts core
// clocks. Also a write to port 80h, the I/O delay: the DOS build writes
// whatever AL holds, the host engine 0; nothing reads that port.
bool TimedValue(const std::vector<std::string>& log, size_t i, const std::string& a, const std::string& b) {
  Parsed x = Parse(a), y = Parse(b);
  if (x.kind != y.kind || x.port != y.port || x.interrupts != y.interrupts) return false;
  if (x.kind == "in" && x.port == "42") return true;
  // (A program writes back what it read; the port ignores bits 4 and 5.)
  if (x.port == "61") return ((x.value ^ y.value) & ~0x30u) == 0;
  if (x.kind == "out" && x.port == "80") return true;
  if (x.kind == "in" && x.port == "23" && i > 0) {
    Parsed index = Parse(log[i - 1]);
    return index.kind == "out" && index.port == "22" && index.value >= 0x18 && index.value <= 0x1B;
  }
  return false;
}
}  // namespace

std::string FirstDifference(const ScenarioResult& host, const ScenarioResult& emulated) {
  if (host.steps.size() != emulated.steps.size()) return "the number of runs";
  for (size_t i = 0; i < host.steps.size(); ++i) {
    const StepResult &h = host.steps[i], &e = emulated.steps[i];
    const std::string run = "run " + std::to_string(i + 1) + ": ";
    std::string d = CompareText(run + "standard output", h.out, e.out);
    if (d.empty() && h.exitCode != e.exitCode)
      d = run + "exit code: host " + std::to_string(h.exitCode) + ", emulated " + std::to_string(e.exitCode);
    if (d.empty() && h.stopReason != e.stopReason)
      d = run + "stop: host \"" + h.stopReason + "\", emulated \"" + e.stopReason + "\"";
    for (size_t k = 0; d.empty() && k < std::max(h.screens.size(), e.screens.size()); ++k)
      d = CompareText(run + "screen at key wait " + std::to_string(k + 1), k < h.screens.size() ? h.screens[k] : "",
                      k < e.screens.size() ? e.screens[k] : "");
    if (d.empty())
      d = CompareList(run + "port or processor access", h.accesses, e.accesses,
                      [&h](size_t at, const std::string& a, const std::string& b) {
                        return TimedValue(h.accesses, at, a, b);
                      });
    if (d.empty()) d = CompareList(run + "DOS call", h.dosCalls, e.dosCalls);
    if (d.empty()) d = CompareList(run + "protocol entry", h.protocol, e.protocol);
    if (d.empty()) d = CompareList(run + "service the package does not use", h.emuLog, e.emuLog);
    if (!d.empty()) return d;
  }
  for (const auto& [path, bytes] : host.files) {
    auto it = emulated.files.find(path);
    if (it == emulated.files.end()) return "file C:\\" + path + ": only after the host engine";
    if (it->second != bytes) return "file C:\\" + path + ": other bytes";
  }
  for (const auto& [path, bytes] : emulated.files)
    if (!host.files.count(path)) return "file C:\\" + path + ": only after the emulated engine";
  if (host.state != emulated.state) return "processor state: host " + host.state + ", emulated " + emulated.state;
  // A counter left counting has counted in both; one stopped holds the same count.
  if (host.counting != emulated.counting) return "the performance counter counts in one engine only";
  if (host.counting ? (host.counter == 0 || emulated.counter == 0) : host.counter != emulated.counter)
    return "performance counter: host " + std::to_string(host.counter) + ", emulated " +
           std::to_string(emulated.counter);
  return "";
}

}  // namespace emu_test
