// palvern F3 on any korvane.cfg in the current directory. Input: a byte
// whose bit 0 has D load the defaults into every screen's set values first
// and whose bits 1-2 pick the 6x86, 6x86L or early 6x86; then the file
// (none at all when the input ends there).
//
// What must hold: the set values after the load are those before it with
// the file read over them up to the line that stops the reading
// (tests/fuzz/cfg_model.h): only legal states, a region marked other than
// "Y" keeping its include flag and RCR set values; the window says "Set
// data loaded" for a complete file, "Load Error: " and the message of its
// error otherwise, "DOS-error: File not found (2)" without a file; while
// the file is read, the only register writes are the ARR bytes of the
// regions marked "Y", as the file gives them, in its order; palvern ends
// with exit code 0 and leaves the file as it was.
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/keyboard.h"
#include "setup/palvern.h"
#include "setup/setvalues.h"
#include "tests/fuzz/cfg_model.h"
#include "tests/fuzz/harness.h"

namespace {

constexpr const char* kProfiles[] = {"6x86", "6x86l", "6x86-early", "6x86"};
constexpr uint8_t kDefaultsFirst = 0x01;
constexpr uint16_t kF3 = sim::KeyWord(0x3D, 0x00), kEnter = sim::KeyWord(0x1C, 0x0D), kEsc = sim::KeyWord(0x01, 0x1B),
                   kD = sim::KeyWord(0x20, 'd');
constexpr uint8_t kFirstArr = 0xC4, kLastArr = 0xDB;

struct Seen {
  size_t f3Key;                     // its number in the script
  fuzz::cfg::Values before;         // the set values when F3 is typed
  std::vector<std::string> window;  // the screen when the load's window waits
} seen;

bool Shown(const std::string& text) {
  for (const std::string& row : seen.window)
    if (row.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::cfg::FileInput input(data, size);

  sim::Machine m(kProfiles[(input.options >> 1) & 3]);
  fuzz::Run run;
  if (input.options & kDefaultsFirst) run.keys = {kD, kEnter};
  run.keys.push_back(kF3);
  seen = Seen{};
  seen.f3Key = run.keys.size();
  // The load's window (and a DOS error's after it), then the Main Screen.
  run.keys.insert(run.keys.end(), {kEsc, kEsc, kEsc});
  std::vector<uint16_t> keys = std::move(run.keys);
  size_t typed = 0;
  run.user = [&keys, &typed](sim::Machine& machine) -> std::optional<uint16_t> {
    if (typed >= keys.size()) return std::nullopt;
    ++typed;
    if (typed == seen.f3Key) seen.before = fuzz::cfg::Copy(setup::setValues);
    if (typed == seen.f3Key + 1)
      for (int y = 1; y <= 25; ++y) seen.window.push_back(machine.screen().RowText(y));
    return keys[typed - 1];
  };
  run.program = fuzz::PackageProgram(setup::Main, "PALVERN.EXE", "");
  input.PutOn(run);
  fuzz::Expect expect;
  expect.exitCodes = {setup::kExitOk};
  expect.keysMayRunOut = true;  // the Esc for a second window goes unused
  fuzz::cfg::FileWindow window;
  window.Attach(m);
  fuzz::Outcome o = fuzz::RunChecked(m, run, expect);
  fuzz::Require(!o.result.stopped, "palvern did not end with its Esc", o);
  fuzz::Require(!seen.window.empty(), "no window after F3", o);

  fuzz::cfg::Read file = fuzz::cfg::ReadFile(input.bytes, seen.before, fuzz::cfg::Skipped::Keep);
  fuzz::cfg::Values after = fuzz::cfg::Copy(setup::setValues);
  std::string illegal = fuzz::cfg::Illegal(after);
  fuzz::Require(illegal.empty(), "a set value no screen could show: " + illegal, o);
  if (input.missing) {
    fuzz::Require(Shown(" DOS-error: File not found (2)"), "no DOS error for a missing file", o);
    std::string diff = fuzz::cfg::Difference(seen.before, after);
    fuzz::Require(diff.empty(), "set values changed without a file: " + diff, o);
    file.arrWrites.clear();
  } else {
    std::string diff = fuzz::cfg::Difference(file.values, after);
    fuzz::Require(diff.empty(), "set values: " + diff, o);
    if (file.error)
      fuzz::Require(Shown(" Load Error: " + fuzz::cfg::ErrorText(file.error)),
                    "the window does not say \"Load Error: " + fuzz::cfg::ErrorText(file.error) + "\"", o);
    else
      fuzz::Require(Shown(" Set data loaded from Config file korvane.cfg"), "no window of a good load", o);
  }

  fuzz::Require(window.Find(m), "korvane.cfg was not opened", o);
  const sim::AccessLog& log = m.bus().Log();
  size_t arr = 0;
  for (size_t k = 1; k < log.size(); ++k) {
    if (!window.Opened(k) || window.Closed(k)) continue;
    const sim::Access& a = log[k];
    if (a.kind == sim::AccessKind::WriteCr0 || a.kind == sim::AccessKind::WriteTr2)
      fuzz::Fail("CR0 or TR2 written while korvane.cfg is read", o);
    bool write = a.kind == sim::AccessKind::Out && a.port == 0x23 && log[k - 1].kind == sim::AccessKind::Out &&
                 log[k - 1].port == 0x22;
    if (!write) continue;
    uint8_t index = static_cast<uint8_t>(log[k - 1].value), value = static_cast<uint8_t>(a.value);
    fuzz::Require(index >= kFirstArr && index <= kLastArr && arr < file.arrWrites.size() &&
                      file.arrWrites[arr] == std::make_pair(index, value),
                  "index " + std::to_string(index) + " written as " + std::to_string(value) +
                      ": not the next ARR byte of a region marked Y",
                  o);
    ++arr;
  }
  fuzz::Require(arr == file.arrWrites.size(),
                std::to_string(arr) + " ARR bytes written, the file gives " + std::to_string(file.arrWrites.size()), o);
  input.RequireKept(o, "palvern");
  return 0;
}
