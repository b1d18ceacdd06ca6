/*
 * Runs a program on a simulated machine for one fuzz input and aborts when the result breaks a
 * rule; the other helpers cut the input into parts and work out the words and lines the program
 * should see. RunChecked fills the drive folder, sets keys and limits, runs the program, then
 * gathers output, checker entries and drive contents into an Outcome. The checks on the result
 * follow that gathering, so Fail can report all of it. The drive folder is shared by the whole
 * process, so its contents must be read before the next Fill.
 */
#include "tests/fuzz/harness.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/sim/profiles.h"
#include "tests/support/host_files.h"

namespace fuzz {

namespace {
constexpr size_t kMaxWords = 64;  // what the run-time library splits
constexpr uint8_t kCcr3 = 0xC3, kMapenMask = 0xF0;
constexpr int kRunTimeErrors = 100;  // exit codes from here on are run-time errors
constexpr int kInvalidOpcode = 216;

std::string Hex(uint32_t v) {
  char buf[12];
  std::snprintf(buf, sizeof buf, "%X", v);
  return buf;
}
}  // namespace

std::string Printable(const std::string& s) {
  std::string r;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      r += static_cast<char>(c);
    } else {
      // The escape takes four characters and a NUL. c is unsigned, so byte FFh prints as \xFF and
      // is not sign-extended.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      r += buf;
    }
  }
  return r;
}

uint8_t Input::Byte() { return at_ < size_ ? data_[at_++] : 0; }

std::string Input::Bytes(size_t n) {
  // The inner min keeps the subtraction from wrapping. With 5 bytes of input, 3 of them taken and
  // n at 10, k is 2; a used-up input gives an empty string.
  size_t k = std::min(n, size_ - std::min(at_, size_));
  std::string s(reinterpret_cast<const char*>(data_ + at_), k);
  at_ += k;
  return s;
}

std::string Input::Line(size_t max) {
  std::string s;
  // At `max` the loop stops before looking for the LF: with max 3, "abc\nd" gives "abc", and the
  // next call takes the LF and returns an empty line.
  while (at_ < size_ && s.size() < max) {
    char c = static_cast<char>(data_[at_++]);
    if (c == '\n') break;
    s += c;
  }
  return s;
}

std::string Input::Rest() { return Bytes(size_); }

const sim::Profile& PickProfile(uint8_t b) {
  std::span<const sim::Profile> all = sim::Profiles();
  // The remainder lets every byte value pick a profile: with 5 profiles, byte 7 picks index 2.
  return all[b % all.size()];
}

sim::Program PackageProgram(void (*main)(), const char* fileName, const std::string& tail) {
  sim::Program p;
  p.main = main;
  p.path = std::string("C:\\6X86\\") + fileName;
  p.commandTail = tail;
  p.drive = 'C';
  p.directory = "\\6X86";
  return p;
}

std::vector<std::string> TailWords(const std::string& tail, size_t keep) {
  std::string t = tail.substr(0, keep);
  // Without a NUL or CR, find gives npos and substr keeps the whole string.
  t = t.substr(0, t.find('\0'));
  t = t.substr(0, t.find('\r'));
  std::vector<std::string> words;
  std::string word;
  // i runs one past the last character, so the end of the tail closes a word as a blank does. Two
  // blanks in a row add no empty word.
  for (size_t i = 0; i <= t.size() && words.size() < kMaxWords; ++i) {
    if (i == t.size() || t[i] == ' ' || t[i] == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += t[i];
    }
  }
  return words;
}

std::vector<std::string> TextLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;  // characters since the last line end
  size_t i = 0;
  while (i < bytes.size() && bytes[i] != '\x1A') {
    char c = bytes[i++];
    if (c == '\n' || c == '\r') {
      // CR LF is one line end, so "a\r\n\nb" gives "a", an empty line and "b".
      if (c == '\r' && i < bytes.size() && bytes[i] == '\n') ++i;
      lines.push_back(line);
      line.clear();
      open = false;
    } else {
      line += c;
      open = true;
    }
  }
  // "a\n" is one line, not a line and an empty one after it; "a\nb" is two.
  if (open) lines.push_back(line);
  return lines;
}

Drive& Drive::Get() {
  static Drive d;
  return d;
}

void Drive::Fill(const Files& files, const Folders& folders) {
  namespace fs = std::filesystem;
  // Only the entries go; the folder itself stays, so its path holds for every run.
  for (const fs::directory_entry& e : fs::directory_iterator(Folder())) fs::remove_all(e.path());
  fs::create_directory(Folder() / "6X86");
  for (const std::string& path : folders) fs::create_directories(sim_test::HostPathOnDrive(Folder(), path));
  for (const auto& [path, bytes] : files) sim_test::WriteHost(sim_test::HostPathOnDrive(Folder(), path), bytes);
}

void Drive::Contents(Files& files, Folders& folders) const {
  namespace fs = std::filesystem;
  files.clear();
  folders.clear();
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(Folder())) {
    std::string dos = "C:";
    for (const fs::path& part : fs::relative(e.path(), Folder())) {
      std::string name = part.string();
      // Upper case makes the keys match the DOS paths that Files uses, whatever case the host
      // kept.
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
      dos += "\\" + name;
    }
    if (e.is_directory()) {
      folders.insert(dos);
    } else {
      std::ifstream in(e.path(), std::ios::binary);
      files[dos].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
}

Outcome RunChecked(sim::Machine& m, const Run& run, const Expect& expect) {
  Outcome o;
  // Set before anything can fail, since Fail prints it.
  o.what = run.program.path + " \"" + Printable(run.program.commandTail) + "\" on the " + m.cpu().profile().name;
  m.keyboard().SetShiftState(run.shift);
  if (run.mountDrive) {
    Drive::Get().Fill(run.drive, run.folders);
    if (!m.dos().Mount('C', Drive::Get().Folder())) Fail("drive C: could not be mounted", o);
  }
  if (run.user)
    m.keyboard().SetLiveKeys([&m, &run](bool wait) -> std::optional<uint16_t> {
      // A look for a key finds none: the user types only when the program waits.
      if (!wait) return std::nullopt;
      return run.user(m);
    });
  else
    m.keyboard().SetScript(run.keys);
  m.LimitOperations(kOperationLimit);
  m.bus().KeepInLog(2 * kOperationLimit);  // the checks read the whole run
  m.checker().Clear();
  o.result = m.Run(run.program, [&o](const char* data, std::size_t n) {
    o.out.append(data, n);
    return true;
  });
  o.entries = m.checker().Entries();
  if (run.mountDrive) Drive::Get().Contents(o.drive, o.folders);

  const sim::RunResult& r = o.result;
  if (r.stopped) {
    // Only the wording of stopReason tells the end of the keys from other stops, so these texts
    // must follow the machine's.
    bool keysEnded = r.stopReason.find("key script has ended") != std::string::npos ||
                     r.stopReason.find("keyboard input has ended") != std::string::npos;
    Require(keysEnded && expect.keysMayRunOut, "the run was stopped: " + r.stopReason, o);
  } else {
    bool fault = expect.faults && r.exitCode == kInvalidOpcode;
    bool known = fault || std::find(expect.exitCodes.begin(), expect.exitCodes.end(), r.exitCode) != expect.exitCodes.end();
    Require(known, "exit code " + std::to_string(r.exitCode) + " is not one the program gives", o);
    // After a run-time error the end-of-run entry is not asked for; exit code 99 still needs it
    // empty, 100 does not.
    if (r.exitCode < kRunTimeErrors) {
      std::string open = m.checker().EndOfRunEntry();
      Require(open.empty(), open, o);
    }
  }
  for (const std::string& e : o.entries) {
    // A fault entry is accepted only if the run itself ended with 216; the same entry before exit
    // code 0 fails.
    bool fault = expect.faults && !r.stopped && r.exitCode == kInvalidOpcode && e.find(" faults: ") != std::string::npos;
    Require(fault, "protocol: " + e, o);
  }
  return o;
}

// Never returns, so code after a Require may count on its condition.
void Fail(const std::string& why, const Outcome& o) {
  std::fprintf(stderr, "fuzz: %s\n  run: %s\n  exit code %d%s%s\n", why.c_str(), o.what.c_str(), o.result.exitCode,
               o.result.stopped ? ", stopped: " : "", o.result.stopReason.c_str());
  for (const std::string& e : o.entries) std::fprintf(stderr, "  protocol: %s\n", e.c_str());
  std::fprintf(stderr, "  standard output: %s\n", Printable(o.out).c_str());
  std::abort();
}

void RequireUnchanged(const sim::CpuState& before, const sim::CpuState& after, const Outcome& o, int exceptIndex,
                      uint8_t exceptBits) {
  for (int i = 0; i < 256; ++i) {
    // The mask holds the bits that must match. For C3h it becomes 0Fh, so 1Fh before and 0Fh after
    // pass, but 1Eh and 0Fh fail. An exceptIndex of -1 matches no index.
    uint8_t mask = 0xFF;
    if (i == kCcr3) mask &= static_cast<uint8_t>(~kMapenMask);
    if (i == exceptIndex) mask &= static_cast<uint8_t>(~exceptBits);
    if ((before.cfg[i] & mask) != (after.cfg[i] & mask))
      Fail("index " + Hex(static_cast<uint32_t>(i)) + "h changed from " + Hex(before.cfg[i]) + "h to " +
               Hex(after.cfg[i]) + "h",
           o);
  }
  Require(before.cr0 == after.cr0, "CR0 changed from " + Hex(before.cr0) + "h to " + Hex(after.cr0) + "h", o);
  for (int w = 0; w < 6; ++w) Require(before.tr2[w] == after.tr2[w], "TR2 word " + std::to_string(w) + " changed", o);
}

}  // namespace fuzz
