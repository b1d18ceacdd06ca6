// INSTALL's paths for the fault walk: install on a PC without start-up files
// (both made, the package copied to a new directory), install into an
// existing AUTOEXEC.BAT, uninstall, change of parameters.
#include <filesystem>
#include <optional>
#include <set>

#include "tests/faults/paths.h"
#include "tests/installer/installer_pc.h"

namespace fault_walk {

namespace {

using install_test::Files;
using install_test::InstallerPc;
using sim::DosCall;
namespace fs = std::filesystem;

// The package in C:\6X86, in copy order, with the names INSTALL shows:
// several blocks, exactly one block, an empty file; a korvane.cfg saved
// beside it goes along.
struct PackageFile {
  const char* shown;
  const char* host;
  size_t size;
};
const PackageFile kPackage[] = {
    {"korvane.exe", "KORVANE.EXE", 4500}, {"korvane.txt", "KORVANE.TXT", 2048}, {"palvern.exe", "PALVERN.EXE", 3000},
    {"palvern.TXT", "PALVERN.TXT", 0},    {"lumiket.exe", "LUMIKET.EXE", 700},  {"INSTALL.EXE", "INSTALL.EXE", 14},
    {"korvane.cfg", "KORVANE.CFG", 1500},
};

std::string Pattern(size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + seed * 13) % 251);
  return s;
}

using install_test::Dos;
using install_test::kKorvaneMarker;
using install_test::kLumiketMarker;

const std::string kLongPath = "PATH C:\\DOS;C:\\WINDOWS;C:\\UTIL;C:\\BAT;C:\\NC;C:\\ARJ;C:\\PKWARE;C:\\BORLANDC\\BIN;"
                              "C:\\TP\\BIN;C:\\MASM\\BIN;C:\\NORTON;C:\\PCTOOLS;C:\\QEMM;C:\\STACKER;C:\\MOUSE;"
                              "C:\\SB16;C:\\GAMES\\BIN;C:\\TOOLS";

// More than a text buffer of lines, so that reading and writing take several
// calls.
const std::vector<std::string> kPlainLines = {
    "@ECHO OFF", "PROMPT $P$G", kLongPath, "SET TEMP=C:\\TEMP", "SET BLASTER=A220 I5 D1 H5 P330 T6",
    "LH C:\\MOUSE\\MOUSE.COM /Q", "LH C:\\DOS\\DOSKEY.COM", "LH C:\\DOS\\SMARTDRV.EXE 2048 1024", "VER",
};
std::vector<std::string> InstalledLines() {
  std::vector<std::string> l = kPlainLines;
  l.insert(l.begin() + 1, {kKorvaneMarker, "C:\\6X86\\korvane.exe -c -v", kLumiketMarker, "C:\\6X86\\LUMIKET.exe -s"});
  return l;
}

struct Setup {
  Files before;  // drive C: outside the package folder, by host path
  std::string keys;
  bool makesStartupFiles;
  // The keys of a second run over what a killed one left; nullptr: `keys`.
  std::string (*again)(const Files& left) = nullptr;
};

// The install on a new PC once more: what the killed run made already (a
// start-up file, the install directory) is not asked for again.
std::string NewPcAgain(const Files& left) {
  std::string k = "Enter";
  if (!left.count("AUTOEXEC.BAT")) k += " Enter";
  if (!left.count("CONFIG.SYS")) k += " Enter";
  k += " Space Down Space Down Space Enter Enter";
  k += left.count("DRIVERS/6X86") ? " Enter" : " Enter Enter";
  return k + " Enter Enter Space Enter Enter Enter";
}

const char kMadeAutoexec[] = "@echo off\r\n";
const char kMadeConfig[] = "[common]\r\n";
const char kSuccess[] = "updated succesfully";

std::optional<std::string> Get(const Files& f, const std::string& name) {
  auto it = f.find(name);
  if (it == f.end()) return std::nullopt;
  return it->second;
}

std::string Show(const std::optional<std::string>& s) { return s ? "\"" + *s + "\"" : "(none)"; }

// The files INSTALL writes before they take their names.
const char* const kScratch[] = {"AUTOEXEC.$$$", "AUTOEXEC.KR$", "AUTOEXEC.MK$", "CONFIG.MK$"};

// AUTOEXEC.BAT as it was, as made at start, or the new one with the one
// before it in AUTOEXEC.KRV; CONFIG.SYS as it was or as made; every other
// file one the clean run left too, or the start of it (a copy cut short
// stays); nothing half-written beside AUTOEXEC.BAT. On a disk that stays
// write-protected INSTALL cannot clean up: what it made may stay cut short,
// and without AUTOEXEC.BAT the old one must be in AUTOEXEC.KRV as the box
// says (`failure`).
std::string FilesInvariant(const Setup& s, const Files& clean, const Files& after, Kind kind,
                           const std::string& failure = "") {
  bool stuck = kind == Kind::kWriteProtectedFrom;
  std::string problems;
  auto problem = [&](const std::string& p) { problems += (problems.empty() ? "" : "; ") + p; };
  std::optional<std::string> old = Get(s.before, "AUTOEXEC.BAT");
  std::optional<std::string> before = s.makesStartupFiles ? std::optional<std::string>(kMadeAutoexec) : old;
  std::optional<std::string> bat = Get(after, "AUTOEXEC.BAT"), done = Get(clean, "AUTOEXEC.BAT");
  // Stopped by a run-time error between removing the old file and renaming
  // the new one, the old one is in AUTOEXEC.KRV and the new one whole beside.
  bool between = kind == Kind::kCriticalNoFail && !bat && Get(after, "AUTOEXEC.KRV") == before &&
                 Get(after, "AUTOEXEC.$$$") == done;
  bool named = stuck && !bat && Get(after, "AUTOEXEC.KRV") == before &&
               failure.find("C:\\AUTOEXEC.KRV") != std::string::npos;
  // So are the start-up files' bytes while they are made.
  auto cut = [&](const std::optional<std::string>& f, const char* made) {
    return (kind == Kind::kCriticalNoFail || stuck) && s.makesStartupFiles && f && std::string(made).rfind(*f, 0) == 0;
  };
  if (bat != old && bat != before && bat != done && !between && !named && !cut(bat, kMadeAutoexec))
    problem("AUTOEXEC.BAT is " + Show(bat));
  if (bat == done && done != before && Get(after, "AUTOEXEC.KRV") != before)
    problem("new AUTOEXEC.BAT, but AUTOEXEC.KRV is " + Show(Get(after, "AUTOEXEC.KRV")));
  std::optional<std::string> sys = Get(after, "CONFIG.SYS");
  if (sys != Get(s.before, "CONFIG.SYS") && !(s.makesStartupFiles && sys == kMadeConfig) && !cut(sys, kMadeConfig))
    problem("CONFIG.SYS is " + Show(sys));
  // A run-time error ends INSTALL where it is, as DOS's abort would.
  for (const char* scratch : kScratch)
    if (after.count(scratch) && kind != Kind::kCriticalNoFail && !stuck) problem(std::string(scratch) + " left");
  static const std::set<std::string> kChecked = {"AUTOEXEC.BAT", "AUTOEXEC.KRV", "CONFIG.SYS", "AUTOEXEC.$$$",
                                                 "AUTOEXEC.KR$", "AUTOEXEC.MK$", "CONFIG.MK$"};
  for (const auto& [name, bytes] : after) {
    if (kChecked.count(name)) continue;
    std::optional<std::string> was = Get(s.before, name), full = Get(clean, name);
    if (was && bytes == *was) continue;
    if (!full || full->compare(0, bytes.size(), bytes) != 0) problem(name + " is not the start of the clean run's");
  }
  return problems;
}

// The failure box of the last screen: the first row of red cells under
// column 40 that holds text.
std::string BoxMessage(const InstallerPc::Outcome& o) {
  if (o.screens.empty()) return "";
  size_t last = o.screens.size();
  for (int y = 10; y <= 14; ++y) {
    if (o.Attr(last, 40, y) >> 4 != 4) continue;
    int from = 40, to = 40;
    while (from > 1 && o.Attr(last, from - 1, y) >> 4 == 4) --from;
    while (to < 80 && o.Attr(last, to + 1, y) >> 4 == 4) ++to;
    std::string text = o.Last().At(from, y, to - from + 1);
    size_t a = text.find_first_not_of(' '), b = text.find_last_not_of(' ');
    if (a != std::string::npos) return text.substr(a, b - a + 1);
  }
  return "";
}

Outcome RunInstaller(const Setup& s, const Fault* fault, const Outcome* clean) {
  InstallerPc pc;
  unsigned seed = 0;
  for (const PackageFile& p : kPackage) pc.WriteFile(std::string("C:\\6X86\\") + p.host, Pattern(p.size, ++seed));
  for (const auto& [name, bytes] : s.before) pc.WriteFile("C:\\" + name, bytes);
  if (fault) Arm(pc.machine().dos(), *fault);
  InstallerPc::Outcome r = pc.Run(s.keys);
  Outcome o;
  o.exitCode = r.exitCode;
  o.stopped = r.stopped;
  o.log = pc.machine().dos().Log();
  for (const auto& m : r.moments) o.waits.push_back(m.dosCalls);
  o.failure = BoxMessage(r);
  for (const install_test::Screen& screen : r.screens)
    for (int y = 1; y <= 25; ++y) o.succeeded |= screen.Row(y).find(kSuccess) != std::string::npos;
  for (const auto& [name, bytes] : pc.DriveC())
    if (bytes != "(folder)") o.files[name] = bytes;
  seed = 0;
  for (const PackageFile& p : kPackage)
    if (pc.ReadFile(std::string("C:\\6X86\\") + p.host) != Pattern(p.size, ++seed))
      o.invariant += std::string("the package's ") + p.host + " changed; ";
  o.invariant += FilesInvariant(s, clean ? clean->files : o.files, o.files,
                                fault ? fault->kind : Kind::kError, o.failure);
  return o;
}

// The message of a failure, by the step the failing call belongs to: the
// service, the call that opened its file (and which of those calls it was),
// the file ("DIR\\*": any below DIR, "DIR*": DIR and any below it). In a
// package file's messages {name} is its name as INSTALL shows it.
struct Rule {
  DosCall service;  // kAny: any
  DosCall via;
  unsigned ordinal;  // 0: any
  const char* file;  // nullptr: any
  const char* message;
  int exitCode;
};
constexpr int kFileError = 2;
const Rule kRules[] = {
    // A search that fails does not say a file or directory is missing.
    {DosCall::kFindFirst, DosCall::kFindFirst, 0, "C:\\AUTOEXEC.BAT", "Error while searching for AUTOEXEC.BAT: {text} ({n})", kFileError},
    {DosCall::kFindFirst, DosCall::kFindFirst, 0, "C:\\CONFIG.SYS", "Error while searching for CONFIG.SYS: {text} ({n})", kFileError},
    // Without AUTOEXEC.BAT at start: what a stopped run would have left.
    {DosCall::kFindFirst, DosCall::kFindFirst, 0, "C:\\AUTOEXEC.KRV", "Error while searching for AUTOEXEC.KRV: {text} ({n})", kFileError},
    {DosCall::kFindFirst, DosCall::kFindFirst, 0, "C:\\AUTOEXEC.$$$", "Error while searching for AUTOEXEC.$$$: {text} ({n})", kFileError},
    // The start-up files made on request. Their line waits in the text
    // buffer until the close, where a write error shows.
    // They are written under another name and renamed when complete.
    {DosCall::kCreate, DosCall::kCreate, 0, "C:\\AUTOEXEC.MK$", "Error opening new AUTOEXEC.BAT: {text} (1, {n})", kFileError},
    {DosCall::kAny, DosCall::kCreate, 0, "C:\\AUTOEXEC.MK$", "Error closing new AUTOEXEC.BAT: {text} (3, {n})", kFileError},
    {DosCall::kRename, DosCall::kRename, 0, "C:\\AUTOEXEC.MK$", "Error closing new AUTOEXEC.BAT: {text} (3, {n})", kFileError},
    {DosCall::kCreate, DosCall::kCreate, 0, "C:\\CONFIG.MK$", "Error opening new CONFIG.SYS: {text} (4, {n})", kFileError},
    {DosCall::kAny, DosCall::kCreate, 0, "C:\\CONFIG.MK$", "Error closing new CONFIG.SYS: {text} (6, {n})", kFileError},
    {DosCall::kRename, DosCall::kRename, 0, "C:\\CONFIG.MK$", "Error closing new CONFIG.SYS: {text} (6, {n})", kFileError},
    // The programs the calls start, looked for where the calls name them.
    {DosCall::kFindFirst, DosCall::kFindFirst, 0, "C:\\6X86\\KORVANE.EXE", "Error while searching for korvane.exe: {text} ({n})", kFileError},
    {DosCall::kFindFirst, DosCall::kFindFirst, 0, "C:\\6X86\\LUMIKET.EXE", "Error while searching for LUMIKET.exe: {text} ({n})", kFileError},
    {DosCall::kFindFirst, DosCall::kFindFirst, 0, "C:\\DRIVERS\\6X86\\KORVANE.EXE", "Error while searching for korvane.exe: {text} ({n})", kFileError},
    {DosCall::kFindFirst, DosCall::kFindFirst, 0, "C:\\DRIVERS\\6X86\\LUMIKET.EXE", "Error while searching for LUMIKET.exe: {text} ({n})", kFileError},
    // The install directory looked for and made.
    {DosCall::kFindFirst, DosCall::kFindFirst, 0, "C:\\DRIVERS*", "Error creating install path: {text} ({n})", 3},
    {DosCall::kMkDir, DosCall::kMkDir, 0, nullptr, "Error creating install path: {text} ({n})", 3},
    // The package copied.
    {DosCall::kOpen, DosCall::kOpen, 0, "C:\\6X86\\*", "Error opening Source {name}: {text} (1, {n})", kFileError},
    {DosCall::kRead, DosCall::kOpen, 0, "C:\\6X86\\*", "Error reading Source {name}: {text} (3, {n})", kFileError},
    {DosCall::kClose, DosCall::kOpen, 0, "C:\\6X86\\*", "Error closing Source {name}: {text} (5, {n})", kFileError},
    {DosCall::kCreate, DosCall::kCreate, 0, "C:\\DRIVERS\\6X86\\*", "Error opening Destination {name}: {text} (2, {n})", kFileError},
    {DosCall::kWrite, DosCall::kCreate, 0, "C:\\DRIVERS\\6X86\\*", "Error writing Destination {name}: {text} (4, {n})", kFileError},
    {DosCall::kClose, DosCall::kCreate, 0, "C:\\DRIVERS\\6X86\\*", "Error closing Destination {name}: {text} (6, {n})", kFileError},
    // AUTOEXEC.BAT read into memory, then backed up.
    {DosCall::kAny, DosCall::kOpen, 1, "C:\\AUTOEXEC.BAT", "Error while reading AUTOEXEC.BAT: {text} ({n})", kFileError},
    {DosCall::kOpen, DosCall::kOpen, 2, "C:\\AUTOEXEC.BAT", "Error opening AUTOEXEC.BAT: {text} (1, {n})", kFileError},
    {DosCall::kRead, DosCall::kOpen, 2, "C:\\AUTOEXEC.BAT", "Error reading AUTOEXEC.BAT: {text} (3, {n})", kFileError},
    {DosCall::kClose, DosCall::kOpen, 2, "C:\\AUTOEXEC.BAT", "Error closing AUTOEXEC.BAT: {text} (5, {n})", kFileError},
    // The backup made under another name, then put in the older one's place.
    {DosCall::kCreate, DosCall::kCreate, 0, "C:\\AUTOEXEC.KR$", "Error opening AUTOEXEC.KRV: {text} (2, {n})", kFileError},
    {DosCall::kWrite, DosCall::kCreate, 0, "C:\\AUTOEXEC.KR$", "Error writing AUTOEXEC.KRV: {text} (4, {n})", kFileError},
    {DosCall::kClose, DosCall::kCreate, 0, "C:\\AUTOEXEC.KR$", "Error closing AUTOEXEC.KRV: {text} (6, {n})", kFileError},
    {DosCall::kDelete, DosCall::kDelete, 0, "C:\\AUTOEXEC.KRV", "Error replacing AUTOEXEC.KRV: {text} (7, {n})", kFileError},
    {DosCall::kRename, DosCall::kRename, 0, "C:\\AUTOEXEC.KR$", "Error replacing AUTOEXEC.KRV: {text} (7, {n})", kFileError},
    // The new AUTOEXEC.BAT written beside the old one, which it then replaces.
    {DosCall::kAny, DosCall::kCreate, 0, "C:\\AUTOEXEC.$$$", "Error while writing updated AUTOEXEC.BAT: {text} ({n})", kFileError},
    {DosCall::kDelete, DosCall::kDelete, 0, "C:\\AUTOEXEC.BAT", "Error while writing updated AUTOEXEC.BAT: {text} ({n})", kFileError},
    {DosCall::kRename, DosCall::kRename, 0, "C:\\AUTOEXEC.$$$", "Error while writing updated AUTOEXEC.BAT: {text} ({n})", kFileError},
};

std::string Base(const std::string& path) { return path.substr(path.rfind('\\') + 1); }

bool FileMatches(const char* pattern, const std::string& file) {
  if (!pattern) return true;
  std::string p = pattern;
  if (p.back() != '*') return p == file;
  return file.rfind(p.substr(0, p.size() - 1), 0) == 0;
}

// A package file's name as INSTALL shows it.
std::string Shown(const std::string& file) {
  for (const PackageFile& f : kPackage)
    if (Base(file) == f.host) return f.shown;
  return "?";
}

Expected InstallerExpect(const Fault& f) {
  if (f.kind == Kind::kLowMemory) return {"Not enough memory for Copy buffer! Must terminate.", 1, 1};
  uint16_t n = f.Result();
  if (f.kind == Kind::kCriticalNoFail) return {Fill("Runtime error: {text} ({n})", n), n, 1};
  // Only DOS's answer that it is not there passes the saved korvane.cfg
  // over: after any other the copy goes ahead, and opening it works.
  if (f.at.service == DosCall::kFindFirst && f.at.file == "C:\\6X86\\KORVANE.CFG") return {"", 0, 0, true};
  // The new file cannot take the old one's place, and the old one cannot be
  // put back from the backup either: the box says where it is.
  if (f.kind == Kind::kWriteProtectedFrom && f.at.service == DosCall::kRename && f.at.file == "C:\\AUTOEXEC.$$$")
    return {Fill("AUTOEXEC.BAT lost! Copy C:\\AUTOEXEC.KRV back: {text} ({n})", n), kFileError, 1};
  for (const Rule& r : kRules) {
    if (r.service != DosCall::kAny && r.service != f.at.service) continue;
    if (r.via != f.at.via || (r.ordinal && r.ordinal != f.at.ordinal)) continue;
    if (!FileMatches(r.file, f.at.file)) continue;
    std::string m = r.message;
    if (size_t at = m.find("{name}"); at != std::string::npos) m.replace(at, 6, Shown(f.at.file));
    return {Fill(m, n), r.exitCode, 1};
  }
  ADD_FAILURE() << "no rule for " << f.Name();
  return {"", -1, 0};
}

// Killed at a call, then run again on the same drive as its user would: with
// AUTOEXEC.BAT missing beside what the first run left, the old file put
// back first; with the change already made, only Esc at the action menu.
// The second run must end with the change made and the old lines in
// AUTOEXEC.KRV, as the clean run left them.
std::string RunKilledThenAgain(const Setup& s, const Call& at, const Outcome& clean) {
  InstallerPc pc;
  unsigned seed = 0;
  for (const PackageFile& p : kPackage) pc.WriteFile(std::string("C:\\6X86\\") + p.host, Pattern(p.size, ++seed));
  for (const auto& [name, bytes] : s.before) pc.WriteFile("C:\\" + name, bytes);
  pc.machine().dos().faults().KillAt(at.service, at.nth);
  InstallerPc::Outcome first = pc.Run(s.keys);
  if (!first.stopped) return "not stopped at the call";
  pc.machine().dos().faults().Clear();
  Files left = pc.DriveC();
  bool done = Get(left, "AUTOEXEC.BAT") == Get(clean.files, "AUTOEXEC.BAT") && !left.count("AUTOEXEC.$$$");
  bool missing = !left.count("AUTOEXEC.BAT") && (left.count("AUTOEXEC.KRV") || left.count("AUTOEXEC.$$$"));
  Files seen = left;
  if (missing) seen["AUTOEXEC.BAT"] = "";  // put back before the start-up files are looked for
  std::string keys = done ? "Esc" : (missing ? "Enter Enter " : "") + (s.again ? s.again(seen) : s.keys);
  InstallerPc::Outcome second = pc.Run(keys);
  std::string problems;
  auto problem = [&](const std::string& p) { problems += (problems.empty() ? "" : "; ") + p; };
  if (second.stopped) problem("the second run stopped waiting for a key");
  if (second.exitCode != (done ? 1 : 0)) problem("the second run ended with " + std::to_string(second.exitCode));
  if (!done && missing && (second.screens.empty() || second.Before(1).Work(2) != "     AN EARLIER RUN OF INSTALL WAS INTERRUPTED!"))
    problem("no question about the missing AUTOEXEC.BAT");
  Files after;
  for (const auto& [name, bytes] : pc.DriveC())
    if (bytes != "(folder)") after[name] = bytes;
  for (const char* scratch : kScratch)
    if (after.count(scratch)) problem(std::string(scratch) + " left");
  // Every file as the clean run left it: the package copied whole too.
  for (const auto& [name, bytes] : clean.files)
    if (Get(after, name) != bytes) problem(name + " is " + Show(Get(after, name)) + ", not " + Show(bytes));
  for (const auto& [name, bytes] : after)
    if (!clean.files.count(name) && !std::count(std::begin(kScratch), std::end(kScratch), name))
      problem(name + " left");
  return problems;
}

Path InstallerPath(const char* name, Setup s) {
  Path p = {name,
            {Kind::kError, Kind::kCritical, Kind::kCriticalNoFail, Kind::kDiskFull, Kind::kLowMemory,
             Kind::kWriteProtectedFrom, Kind::kReadsFailFrom},
            [s](const Fault* f, const Outcome* clean) { return RunInstaller(s, f, clean); },
            InstallerExpect};
  p.killed = [s](const Call& at, const Outcome& clean) { return RunKilledThenAgain(s, at, clean); };
  return p;
}

}  // namespace

const std::vector<Path>& InstallerPaths() {
  static const std::vector<Path> paths = {
      // Both start-up files made, the package copied to C:\DRIVERS\6x86\ (made
      // too), both calls installed with -c for korvane.
      InstallerPath("InstallOnANewPc",
                    {{},
                     "Enter Enter Enter Space Down Space Down Space Enter Enter Enter Enter Enter Enter Space Enter "
                     "Enter Enter",
                     true, NewPcAgain}),
      // Both calls at the beginning of an AUTOEXEC.BAT that has an older backup.
      InstallerPath("InstallIntoAnAutoexec",
                    {{{"AUTOEXEC.BAT", Dos(kPlainLines)},
                      {"AUTOEXEC.KRV", Dos({"@ECHO OFF", "REM an older backup"})},
                      {"CONFIG.SYS", "FILES=30\r\n"}},
                     "Enter Down Space Down Space Enter Enter Enter Enter Enter",
                     false}),
      InstallerPath("UninstallBoth",
                    {{{"AUTOEXEC.BAT", Dos(InstalledLines())}, {"CONFIG.SYS", "FILES=30\r\n"}},
                     "U Enter Space Down Space Enter Enter Enter",
                     false}),
      // korvane's -c dropped, its -v and lumiket's -s kept.
      InstallerPath("ChangeTheParameters",
                    {{{"AUTOEXEC.BAT", Dos(InstalledLines())}, {"CONFIG.SYS", "FILES=30\r\n"}},
                     "C Enter Enter Space Enter Enter Enter",
                     false}),
  };
  return paths;
}

}  // namespace fault_walk
