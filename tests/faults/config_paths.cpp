// korvane.cfg's paths for the fault walk: palvern saving it with F2 over an
// older one, loading it with F3, korvane -config carrying it out.
#include <filesystem>

#include "tests/config/cfg_test.h"
#include "tests/faults/paths.h"
#include "tests/setup/palvern_test.h"

namespace fault_walk {

namespace {

namespace fs = std::filesystem;
using cfg_test::Drive;

constexpr const char* kCfg = "C:\\6X86\\KORVANE.CFG";
constexpr uint8_t kRed = 4;

// The files of drive C:, by host path below it.
std::map<std::string, std::string> DriveFiles(const Drive& c) {
  std::map<std::string, std::string> files;
  fs::path root = c.Host("C:\\");
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = sim_test::ReadHost(e.path());
  return files;
}

// The register stores of the ARR bytes SampleFile's included regions give,
// in the order they are read.
std::vector<std::string> ArrStores() {
  std::vector<std::string> s;
  for (const cfg_test::Step& st : cfg_test::ArrSteps(cfg_test::SampleFile()))
    s.push_back("wr " + palvern_test::Hex(st.index, 2) + "=" + palvern_test::Hex(st.value, 2));
  return s;
}

std::string PrefixOf(const std::vector<std::string>& ops, const std::vector<std::string>& all) {
  if (ops.size() > all.size()) return "more register writes than the file's ARR bytes";
  for (size_t i = 0; i < ops.size(); ++i)
    if (ops[i] != all[i]) return "register write " + ops[i] + " where " + all[i] + " was due";
  return "";
}

// ---- palvern ----------------------------------------------------------------

// Row 11 of a palvern screen: the text on red, where a message window stands.
std::string WindowText(const palvern_test::Screen& s) {
  std::string text;
  for (int x = 1; x <= 80; ++x)
    if (s.AttrAt(x, 11) >> 4 == kRed) text += static_cast<char>(s.At(x, 11).ch);
  size_t a = text.find_first_not_of(' '), b = text.find_last_not_of(' ');
  return a == std::string::npos ? "" : text.substr(a, b - a + 1);
}

const std::string kOlderCfg = sim_test::JoinCrLf({"korvane Config file. Do not edit.", "970314", "2", "an older file"});

enum class Key : uint8_t { kSave, kLoad };

// The save's last step: the file saved before goes once the new one has
// its name.
bool RemovesTheOldFile(const Fault& f) {
  return f.at.service == sim::DosCall::kDelete && f.at.file == "C:\\6X86\\KORVANE.OLD" && f.at.ordinal == 1;
}

Outcome RunPalvern(Key key, const Fault* fault, const Outcome* clean) {
  palvern_test::Pc pc;
  Drive c(pc.machine());
  c.Write("C:\\6X86\\PALVERN.EXE", "MZ");
  c.Write(kCfg, key == Key::kSave ? kOlderCfg : cfg_test::CfgBytes(cfg_test::SampleFile()));
  std::vector<size_t> waits;
  for (size_t k = 1; k <= 3; ++k) pc.AtKey(k, [&waits](sim::Machine& m) { waits.push_back(m.dos().Log().size()); });
  setup::InitSetValues();
  if (fault) Arm(pc.machine().dos(), *fault);
  palvern_test::Outcome r = pc.Run(key == Key::kSave ? "F2 Enter Esc" : "F3 Enter Esc");
  Outcome o;
  o.exitCode = r.code;
  o.stopped = r.stopped;
  o.stopReason = r.stopReason;
  o.log = pc.machine().dos().Log();
  o.waits = waits;
  o.failure = r.atKey.size() >= 2 ? WindowText(r.Before(2)) : "";
  std::vector<palvern_test::Screen> screens = r.atKey;
  screens.push_back(r.last);
  for (const palvern_test::Screen& s : screens)
    o.succeeded |= s.Find(11, key == Key::kSave ? "Set data written" : "Set data loaded") != 0;
  o.files = DriveFiles(c);

  std::string& bad = o.invariant;
  if (!r.protocol.empty()) bad += "protocol: " + r.protocol[0] + "; ";
  std::vector<std::string> writes = r.atKey.empty() ? std::vector<std::string>{} : palvern_test::Writes(r.OpsAfterKey(1));
  auto cfg = o.files.find("6X86/KORVANE.CFG");
  if (key == Key::kSave) {
    // The older file, or the new one whole; nothing beside it. Stopped by
    // a run-time error between the renames, the older file is korvane.old.
    bool abrupt = fault && fault->kind == Kind::kCriticalNoFail;
    auto old = o.files.find("6X86/KORVANE.OLD");
    const std::string& saved = clean ? clean->files.at("6X86/KORVANE.CFG") : cfg->second;
    if (cfg == o.files.end()) {
      if (!abrupt || old == o.files.end() || old->second != kOlderCfg) bad += "korvane.cfg is gone; ";
    } else if (cfg->second != kOlderCfg && cfg->second != saved) {
      bad += "korvane.cfg is neither the older file nor the new one; ";
    }
    if (o.files.count("6X86/KORVANE.NEW") && !abrupt) bad += "korvane.new left; ";
    if (old != o.files.end() && !abrupt && !(fault && RemovesTheOldFile(*fault))) bad += "korvane.old left; ";
    if (!writes.empty()) bad += "a register written: " + writes[0] + "; ";
  } else {
    if (cfg == o.files.end() || cfg->second != cfg_test::CfgBytes(cfg_test::SampleFile())) bad += "korvane.cfg changed; ";
    bad += PrefixOf(writes, ArrStores());
  }
  for (const auto& [name, bytes] : o.files)
    if (name != "6X86/PALVERN.EXE" && name.rfind("6X86/KORVANE.", 0) != 0) bad += name + " made; ";
  return o;
}

Expected PalvernExpect(const Fault& f) {
  uint16_t n = f.Result();
  // A run-time error's window, whose key ends palvern; else the DOS error
  // window, then the screen palvern goes back to.
  if (f.kind == Kind::kCriticalNoFail) return {Fill("Runtime error: {text} ({n})", n), n, 1};
  if (RemovesTheOldFile(f)) return {"", 0, 0, true};
  return {Fill("DOS-error: {text} ({n})", n), 0, 2};
}

// ---- korvane -------------------------------------------------------------------

const char kFinalWarning[] = "WARNING! Some problems encountered, process might have failed!";

Outcome RunKorvane(const Fault* fault, const Outcome*) {
  sim::Machine m(*sim::FindProfile("6x86"));
  Drive c(m);
  c.Write(kCfg, cfg_test::CfgBytes(cfg_test::SampleFile()));
  if (fault) Arm(m.dos(), *fault);
  cfg_test::Korvane k = c.RunKorvane("-c");
  Outcome o;
  o.exitCode = k.code;
  o.log = m.dos().Log();
  o.files = DriveFiles(c);
  o.succeeded = k.HasLine("Your processor is now set!");
  std::string& bad = o.invariant;
  // The report: the banner, the processor, what went wrong, the warning.
  std::vector<std::string> lines = k.lines();
  const std::vector<std::string> head = cfg_test::ReportHead();
  if (lines.size() < head.size() || !std::equal(head.begin(), head.end(), lines.begin())) bad += "the report's start; ";
  bool runError = fault && fault->kind == Kind::kCriticalNoFail;
  if (runError) {
    // Its report is on the screen.
    for (int y = 1; y <= 25; ++y)
      if (m.screen().RowText(y).rfind("Runtime error: ", 0) == 0) o.failure = m.screen().RowText(y);
  } else if (lines.size() > head.size() && fault) {
    if (lines.back() != kFinalWarning) bad += "no final warning; ";
    for (size_t i = head.size(); i + 1 < lines.size(); ++i) o.failure += (o.failure.empty() ? "" : "|") + lines[i];
  }
  if (!k.protocol.empty()) bad += "protocol: " + k.protocol[0] + "; ";
  if (o.files.at("6X86/KORVANE.CFG") != cfg_test::CfgBytes(cfg_test::SampleFile())) bad += "korvane.cfg changed; ";
  if (fault) {
    // The ARR bytes read before the failure are written, nothing else of the
    // file; then ARREN set again (the file asks for it and found it on) and
    // MAPEN closed, unless a run-time error ended the run there.
    std::vector<std::string> ops(k.ops.begin() + static_cast<long>(k.AfterArrenCleared()), k.ops.end());
    if (!runError) {
      static const char* const kTail[] = {"rd E9=", "wr E9=", "rd C3=", "wr C3="};
      bool tail = ops.size() >= 4;
      for (size_t i = 0; tail && i < 4; ++i) tail = cfg_test::Is(ops[ops.size() - 4 + i], kTail[i]);
      if (!tail || !(cfg_test::HexValue(ops[ops.size() - 3]) & 0x20))
        bad += "not ARREN set and MAPEN closed at the end; ";
      else
        ops.resize(ops.size() - 4);
    }
    bad += PrefixOf(ops, ArrStores());
  }
  return o;
}

Expected KorvaneExpect(const Fault& f) {
  uint16_t n = f.Result();
  if (f.kind == Kind::kCriticalNoFail) return {Fill("Runtime error: {text} ({n})", n), n, 0};
  return {Fill("WARNING! Error while handling korvane.cfg: {text} ({n})", n), 3, 0};
}

}  // namespace

const std::vector<Path>& ConfigPaths() {
  static const std::vector<Path> paths = {
      {"PalvernSave",
       {Kind::kError, Kind::kCritical, Kind::kCriticalNoFail, Kind::kDiskFull},
       [](const Fault* f, const Outcome* clean) { return RunPalvern(Key::kSave, f, clean); },
       PalvernExpect},
      {"PalvernLoad",
       {Kind::kError, Kind::kCritical, Kind::kCriticalNoFail},
       [](const Fault* f, const Outcome* clean) { return RunPalvern(Key::kLoad, f, clean); },
       PalvernExpect},
      {"KorvaneConfig", {Kind::kError, Kind::kCritical, Kind::kCriticalNoFail}, RunKorvane, KorvaneExpect},
  };
  return paths;
}

}  // namespace fault_walk
