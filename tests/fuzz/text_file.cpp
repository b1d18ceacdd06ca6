// The run-time library's text-file reader: rt::ReadLn and rt::Eof over any
// bytes of a file on drive C:. Input: the line cap (a byte, 0-255), a byte
// whose low bit asks Eof twice before each line, then the file.
//
// What must hold: the lines are those of the file as DOS text reading has
// them (each ends at CR LF, LF or CR; a Ctrl-Z ends the file, and so does
// its last byte), each cut to the cap and never a byte written past it;
// Eof is true exactly when no line is left, a ReadLn there gives nothing;
// every operation leaves the I/O result 0 and the file is closed at the end.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/file.h"
#include "tests/fuzz/harness.h"

namespace {

constexpr char kFile[] = "C:\\LINES.TXT";
constexpr char kCanary = '\x5A';
constexpr size_t kMaxLines = 70000;  // more than any file of the input can hold

struct Seen {
  uint8_t cap;
  bool eofTwice;
  std::vector<std::string> lines;
  bool overrun, unstableEof, readAtEnd, ioErrors, stillOpen;
} seen;

void ReadAll() {
  rt::TextFile f;
  rt::Assign(f, kFile);
  rt::Reset(f);
  seen.ioErrors = rt::IOResult() != 0;
  for (;;) {
    bool eof = rt::Eof(f);
    if (seen.eofTwice && rt::Eof(f) != eof) seen.unstableEof = true;
    seen.ioErrors = seen.ioErrors || rt::IOResult() != 0;
    if (eof || seen.lines.size() >= kMaxLines) break;
    char line[256 + 16];
    std::memset(line, kCanary, sizeof line);
    uint8_t n = rt::ReadLn(f, line, seen.cap);
    seen.ioErrors = seen.ioErrors || rt::IOResult() != 0;
    for (size_t i = seen.cap; i < sizeof line; ++i) seen.overrun = seen.overrun || line[i] != kCanary;
    if (n > seen.cap) seen.overrun = true;
    seen.lines.emplace_back(line, n > seen.cap ? seen.cap : n);
  }
  char rest[4] = {kCanary, kCanary, kCanary, kCanary};
  seen.readAtEnd = rt::ReadLn(f, rest, sizeof rest) != 0 || rest[0] != kCanary;
  seen.ioErrors = seen.ioErrors || rt::IOResult() != 0;
  rt::Close(f);
  seen.ioErrors = seen.ioErrors || rt::IOResult() != 0;
  seen.stillOpen = sim::Machine::Current()->dos().OpenFiles() != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  seen = Seen{};
  seen.cap = in.Byte();
  seen.eofTwice = in.Byte() & 1;
  std::string bytes = in.Rest();

  sim::Machine m("6x86");
  fuzz::Run run;
  run.program.main = ReadAll;
  run.mountDrive = true;
  run.drive[kFile] = bytes;
  fuzz::Expect expect;
  expect.exitCodes = {0};
  fuzz::Outcome o = fuzz::RunChecked(m, run, expect);

  fuzz::Require(!seen.overrun, "ReadLn wrote past its cap of " + std::to_string(seen.cap), o);
  fuzz::Require(!seen.ioErrors, "an I/O result other than 0", o);
  fuzz::Require(!seen.unstableEof, "Eof asked twice gave two answers", o);
  fuzz::Require(!seen.readAtEnd, "ReadLn after Eof gave characters", o);
  fuzz::Require(!seen.stillOpen, "the file stayed open after Close", o);
  std::vector<std::string> want = fuzz::TextLines(bytes);
  fuzz::Require(seen.lines.size() == want.size(),
                std::to_string(seen.lines.size()) + " lines read, the file has " + std::to_string(want.size()), o);
  for (size_t i = 0; i < want.size(); ++i) {
    std::string cut = want[i].substr(0, seen.cap);
    fuzz::Require(seen.lines[i] == cut,
                  "line " + std::to_string(i + 1) + " read as \"" + fuzz::Printable(seen.lines[i]) + "\", not \"" +
                      fuzz::Printable(cut) + "\"",
                  o);
  }
  return 0;
}
