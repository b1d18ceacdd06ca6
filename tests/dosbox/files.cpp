// FILES.EXE: the DOS file layer on a real DOS drive. FILES <CASE>; each case
// works in a folder of its own named after it, reports on standard output,
// and leaves files that the test reads on the host. The same program runs
// on the simulated PC with the same cases.
#include <cstdint>

#include "hwlib/out.h"
#include "hwlib/start.h"
#include "platform/platform.h"
#include "runtime/file.h"
#include "runtime/system.h"
#include "tests/dosbox/cases.h"

namespace filestest {

// Exercises the runtime's file, directory, search and drive calls and prints what each step gives,
// so that runs on different systems can be compared as text. RunCase gets the table of cases; a
// case that works on files calls Enter first, which makes its folder current and hooks Leave into
// the exit chain. The shared state is the runtime's I/O result: a failure stays pending until
// IOResult takes it, so Result both reports a step and clears the way for the next one. Helpers
// that don't take the result leave it to the caller's next Result.
extern const platform::StartTexts kStartTexts;
const platform::StartTexts kStartTexts = {platform::StartOutput::Report, "", hwlib::kNotDetectedM1M2};

namespace {
using hwlib::Put;
using hwlib::PutDec;
using hwlib::PutLn;

uint16_t Length(const char* s) {
  uint16_t n = 0;
  while (s[n]) ++n;
  return n;
}

// "what: N" with the I/O result the step left.
void Result(const char* what) {
  Put(what);
  Put(": ");
  PutDec(rt::IOResult());
  PutLn();
}

// DOS keeps the current directory when a program ends: back to the root,
// where the batch file that runs the cases is.
rt::ExitProc nextExit;
void Leave() {
  // Puts back the procedure Enter replaced, so that the exit chain goes on with it.
  rt::SetExitProc(nextExit);
  rt::ChDir("C:\\");
}

// A fresh folder named after the case, made current.
void Enter(const char* folder) {
  nextExit = rt::GetExitProc();
  rt::SetExitProc(Leave);
  // The folder names are relative: starting from the root puts each folder there, whatever
  // directory was current.
  rt::ChDir("C:\\");
  rt::MkDir(folder);
  rt::IOResult();  // it may be there from an earlier run
  rt::ChDir(folder);
  Result("enter");
}

// A file with exactly these bytes, written as blocks.
void MakeFile(const char* name, const char* bytes, uint16_t length) {
  rt::File f;
  rt::Assign(f, name);
  rt::Rewrite(f);
  // A failure in here is not reported at once; it shows in the caller's next Result, such as
  // "setup".
  rt::BlockWrite(f, bytes, length);
  rt::Close(f);
}

// The brackets make empty lines and trailing blanks visible: an empty line gives "[] 0". The
// length is passed along because the text need not end in a zero.
void PutLine(const char* line, uint8_t n) {
  Put("[");
  Put(line, n);
  Put("] ");
  PutDec(n);
  PutLn();
}

// Every line of a text file, then whether Eof held and the result.
void ShowLines(const char* name, uint8_t cap) {
  rt::TextFile f;
  rt::Assign(f, name);
  rt::Reset(f);
  char line[255];
  while (!rt::Eof(f)) PutLine(line, rt::ReadLn(f, line, cap));
  rt::Close(f);
  Result("lines read");
}

void ShowDir(uint8_t drive) {
  char dir[80];
  uint8_t n = rt::GetDir(drive, dir, sizeof dir);
  Put("dir ");
  PutDec(drive);
  Put(": ");
  Put(dir, n);
  PutLn();
}

// ---- cases ----

void WriteLines() {
  Enter("WRITE");
  rt::TextFile f;
  rt::Assign(f, "LINES.TXT");
  rt::Rewrite(f);
  rt::WriteLn(f, "first", 5);
  rt::WriteLn(f, "", 0);
  // Write adds no line end, so this joins the next WriteLn into "third line", 10 characters. The
  // last line stays without an end, to be read back that way.
  rt::Write(f, "third ", 6);
  rt::WriteLn(f, "line", 4);
  rt::Write(f, "no end", 6);
  rt::Close(f);
  Result("written");
  ShowLines("LINES.TXT", 255);
}

void ReadEndings() {
  Enter("READ");
  // The literal is split after \x1A because the "a" and "f" of "after" would be taken as more hex
  // digits. Ctrl-Z is DOS's end mark for text; the line behind it shows whether reading stops
  // there.
  static const char kBytes[] = "crlf\r\nlf\ncr\rlf-cr\n\rlast\r\n\x1A" "after ctrl-z\r\n";
  MakeFile("ENDS.TXT", kBytes, sizeof kBytes - 1);
  ShowLines("ENDS.TXT", 255);
}

void LongLines() {
  Enter("LONG");
  static char bytes[600];
  uint16_t n = 0;
  for (int i = 0; i < 255; ++i) bytes[n++] = 'k';
  bytes[n++] = '\r', bytes[n++] = '\n';
  // The running letters show where a line was cut: its first 255 characters end in "stu", all 300
  // in "lmn".
  for (int i = 0; i < 300; ++i) bytes[n++] = static_cast<char>('a' + i % 26);
  bytes[n++] = '\r', bytes[n++] = '\n';
  bytes[n++] = 'z';
  MakeFile("LONG.TXT", bytes, n);
  rt::TextFile f;
  rt::Assign(f, "LONG.TXT");
  rt::Reset(f);
  char line[255];
  while (!rt::Eof(f)) {
    uint8_t got = rt::ReadLn(f, line, 255);
    Put("length ");
    PutDec(got);
    Put(", ends ");
    // A line shorter than three characters is shown whole; without the test the pointer would fall
    // before the buffer.
    Put(line + (got > 3 ? got - 3 : 0), got > 3 ? 3 : got);
    PutLn();
  }
  rt::Close(f);
  Result("read");
}

void Blocks() {
  Enter("BLOCK");
  static char data[3000];
  for (uint16_t i = 0; i < sizeof data; ++i) data[i] = static_cast<char>('0' + i % 10);
  rt::File f;
  rt::Assign(f, "DATA.BIN");
  rt::Rewrite(f);
  Put("wrote ");
  PutDec(rt::BlockWrite(f, data, sizeof data));
  PutLn();
  rt::Close(f);
  rt::Reset(f);
  Put("empty write ");
  // A DOS write of zero bytes cuts the file at the current position, here 0. The size printed next
  // tells whether the 3000 bytes survived the empty write.
  PutDec(rt::BlockWrite(f, data, 0));
  Put(", size ");
  PutDec(static_cast<int32_t>(rt::FileSize(f)));
  PutLn();
  rt::Close(f);
  rt::Reset(f, rt::Access::kRead);
  Put("reads");
  for (int i = 0; i < 4; ++i) {
    Put(" ");
    // 3000 bytes in blocks of 1024 come as 1024, 1024 and 952, then 0 at the end of the file.
    PutDec(rt::BlockRead(f, data, 1024));
  }
  PutLn();
  rt::Close(f);
  Result("blocks");
}

rt::TextFile unassigned;  // in bss: zero

void Errors() {
  Enter("ERRORS");
  MakeFile("IN.TXT", "in\r\n", 4);
  rt::MkDir("SUB");
  Result("setup");
  rt::TextFile f;
  char line[8];
  rt::Assign(f, "NONE.TXT");
  rt::Reset(f);
  Result("reset missing file");
  rt::Assign(f, "NONE\\IN.TXT");
  rt::Reset(f);
  Result("reset in missing folder");
  rt::Assign(f, "NONE\\OUT.TXT");
  rt::Rewrite(f);
  Result("rewrite in missing folder");
  rt::ReadLn(unassigned, line, 8);
  Result("readln unassigned");
  rt::Assign(f, "IN.TXT");
  rt::ReadLn(f, line, 8);
  Result("readln closed");
  rt::Close(f);
  Result("close closed");
  rt::Assign(f, "OUT.TXT");
  // Also creates the file that the later rename onto an existing name needs.
  rt::Rewrite(f);
  rt::ReadLn(f, line, 8);
  Result("readln output");
  rt::Close(f);
  rt::Assign(f, "IN.TXT");
  rt::Reset(f);
  rt::WriteLn(f, "x", 1);
  Result("writeln input");
  rt::Close(f);
  rt::MkDir("SUB");
  Result("mkdir existing");
  rt::Erase("NONE.TXT");
  Result("erase missing");
  rt::Rename("IN.TXT", "OUT.TXT");
  Result("rename onto existing");
  rt::Rename("NONE.TXT", "NEW.TXT");
  Result("rename missing");
  rt::ChDir("NONE");
  Result("chdir missing");
  rt::ChDir("Q:");
  Result("chdir to drive Q:");
  char dir[80];
  // GetDir counts drives from 1, with 0 for the current one, so Q: is 17.
  rt::GetDir(17, dir, sizeof dir);
  Result("getdir of drive Q:");
  rt::SearchRec s;
  rt::FindFirst("*.EXE", platform::kDosAttrAny, s);
  Result("find nothing");
  // The first failure stands until it is taken.
  rt::Assign(f, "NONE.TXT");
  rt::Reset(f);
  rt::MkDir("SUB");
  Result("missing file, then mkdir existing");
  // Shows that taking the code cleared it and that the second failure was not kept behind the
  // first.
  Result("after taking it");
}

void Dirs() {
  Enter("DIRS");
  rt::MkDir("SUB");
  rt::ChDir("sub");
  Result("chdir sub");
  ShowDir(0);
  ShowDir(3);
  rt::ChDir("..");
  ShowDir(0);
  rt::ChDir("C:\\DIRS\\SUB");
  ShowDir(0);
  rt::ChDir("\\");
  ShowDir(0);
  Put("drive ");
  PutDec(rt::GetDrive());
  Put(", drive letters ");
  // SetDrive counts from 0, unlike GetDir: 2 is C: here, while ShowDir(3) asks for the same drive.
  PutDec(rt::SetDrive(2));
  rt::SetDrive(16);  // Q: is not there
  Put(", after Q: ");
  PutDec(rt::GetDrive());
  PutLn();
  Result("dirs");
}

// A name found, with "\\" after a folder's.
struct Found {
  // Holds 12 characters of an 8.3 name with its dot, the backslash and the closing zero.
  char text[14];
};
bool Before(const Found& a, const Found& b) {
  for (int i = 0;; ++i) {
    if (a.text[i] != b.text[i]) return static_cast<uint8_t>(a.text[i]) < static_cast<uint8_t>(b.text[i]);
    if (!a.text[i]) return false;
  }
}

void Find() {
  Enter("FIND");
  static const char* const kNames[] = {"B.DAT", "AB.TXT", "A.TXT", "NOEXT"};
  for (const char* n : kNames) MakeFile(n, n, Length(n));
  rt::MkDir("SUB");
  Result("setup");
  static const struct {
    const char* pattern;
    uint8_t attr;
  } kSearches[] = {{"*.TXT", 0}, {"*.*", 0}, {"*.*", platform::kDosAttrDirectory}, {"A?.*", 0}, {"*", 0}, {"X*.*", 0}};
  for (const auto& q : kSearches) {
    // DOS gives the entries in the folder's order: sorted here, to compare.
    Found found[12];
    int count = 0;
    rt::SearchRec s;
    rt::FindFirst(q.pattern, q.attr, s);
    uint16_t r;
    // Taking the result each round ends the loop at the first failed search and keeps its code in
    // r for the report. The count test guards the array.
    while ((r = rt::IOResult()) == 0 && count < 12) {
      Found f{};
      int n = 0;
      for (; s.name[n] && n < 12; ++n) f.text[n] = s.name[n];
      if (s.attr & platform::kDosAttrDirectory) f.text[n] = '\\';
      int i = count++;
      // Insertion sort: larger names move up one place until f fits. With AB.TXT and B.DAT in
      // place, A.TXT passes both, as "." sorts before "B".
      for (; i > 0 && Before(f, found[i - 1]); --i) found[i] = found[i - 1];
      found[i] = f;
      rt::FindNext(s);
    }
    Put(q.pattern);
    Put(q.attr ? " with folders:" : ":");
    for (int i = 0; i < count; ++i) {
      Put(" ");
      Put(found[i].text);
    }
    Put(", then ");
    PutDec(r);
    PutLn();
  }
}

void Names() {
  Enter("NAMES");
  rt::TextFile f;
  rt::Assign(f, "MiXeD.TxT");
  rt::Rewrite(f);
  rt::WriteLn(f, "mixed", 5);
  rt::Close(f);
  Result("rewrite MiXeD.TxT");
  ShowLines("mixed.txt", 255);
  rt::Assign(f, "LONGFILENAME.TEXT");
  rt::Rewrite(f);
  rt::WriteLn(f, "cut to 8.3", 10);
  rt::Close(f);
  Result("rewrite LONGFILENAME.TEXT");
  // The name DOS makes of the long one: eight characters, then three of the extension.
  ShowLines("LONGFILE.TEX", 255);
  rt::Assign(f, "C:\\..\\NAMES.TXT");
  rt::Reset(f);
  Result("reset above the root");
  rt::ChDir("\\..");
  Result("chdir above the root");
}

void Handles() {
  Enter("HANDLES");
  MakeFile("IN.TXT", "in", 2);
  // DOS gives a program 20 handles by default and five are taken by the standard devices, so at
  // most 15 of these 16 can open.
  static rt::File files[16];
  int opened = 0;
  for (rt::File& f : files) {
    rt::Assign(f, "IN.TXT");
    rt::Reset(f, rt::Access::kRead);
    // Taken on every turn, so that one failed open does not stand in the way of the count.
    if (rt::IOResult() == 0) ++opened;
  }
  Put("opened ");
  PutDec(opened);
  PutLn();
  rt::Reset(files[15], rt::Access::kRead);
  Result("one more");
  for (rt::File& f : files) rt::Close(f);
  Result("closed");
  rt::Reset(files[0], rt::Access::kRead);
  Result("after closing");
  rt::Close(files[0]);
}

void Verify() {
  Put(rt::GetVerify() ? "verify on" : "verify off");
  rt::SetVerify(true);
  Put(rt::GetVerify() ? ", on" : ", off");
  // The verify flag belongs to DOS and outlives the program, so it is left off.
  rt::SetVerify(false);
  PutLn(rt::GetVerify() ? ", on" : ", off");
  uint32_t free = rt::MaxAvail();
  // Prints a range instead of the size, which differs from one PC to the next.
  PutLn(free >= 64u * 1024 && free < 640u * 1024 ? "largest free block: 64 KB to 640 KB" : "largest free block: wrong");
}

const dostest::Case kCases[] = {
    {"WRITE", WriteLines}, {"READ", ReadEndings}, {"LONG", LongLines},     {"BLOCK", Blocks},
    {"ERRORS", Errors},    {"DIRS", Dirs},        {"FIND", Find},          {"NAMES", Names},
    {"HANDLES", Handles},  {"VERIFY", Verify},
};
}  // namespace

void Main() { dostest::RunCase(kCases); }

}  // namespace filestest
