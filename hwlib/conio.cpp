/*
 * Provides the console side of the programs: text and hex output, key reading, frame drawing and
 * the exit procedures that show a runtime error. Strings go through ConPut to the runtime's window
 * in the current colour, while ReportHexByte uses Put. The error texts are packed into one byte
 * array at compile time, and DosErrorText walks it for both error exits. An error exit works only
 * once installed; it saves the earlier exit procedure and puts it back when it runs.
 */
#include "hwlib/conio.h"

#include "hwlib/colours.h"
#include "hwlib/out.h"
#include "platform/platform.h"
#include "runtime/crt.h"
#include "runtime/system.h"

namespace hwlib {

namespace {

struct ErrorText {
  uint8_t number;
  const char* text;
};
constexpr ErrorText kErrorList[] = {
    {1, "Invalid function number"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Invalid file handle"},
    {12, "Invalid file access code"},
    {15, "Invalid drive number"},
    {16, "Cannot remove current directory"},
    {17, "Cannot rename across drives"},
    {18, "No more files"},
    {100, "Disk read error"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
    {150, "Disk is write-protected"},
    {151, "Bad drive request struct length"},
    {152, "Drive not ready"},
    {154, "CRC error in data"},
    {156, "Disk seek error"},
    {157, "Unknown media type"},
    {158, "Sector Not Found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {163, "Sharing violation"},
    {200, "Division by zero"},
    {201, "Range check error"},
    {202, "Stack overflow error"},
    {203, "Heap overflow error"},
    {204, "Invalid pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Invalid floating point operation"},
    {208, "Overlay manager not installed"},
    {209, "Overlay file read error"},
    {210, "Object not initialized"},
    {211, "Call to abstract method"},
    {212, "Stream registration error"},
    {213, "Collection index out of range"},
    {214, "Collection overflow error"},
    {215, "Arithmetic overflow error"},
    {216, "General Protection fault"},
};

// The list as the programs hold it: entry after entry, the number in one
// byte, then the text and its NUL; a 0 ends it. A table of pointers would
// cost four bytes per text more.
constexpr bool NumbersEndNothing() {
  for (const ErrorText& e : kErrorList)
    if (e.number == 0) return false;
  return true;
}
static_assert(NumbersEndNothing(), "a 0 ends the packed list");
// The first 1 is for the closing 0; each entry adds its number byte, its text and a NUL. "File not
// found" takes 1 + 14 + 1 = 16 bytes.
constexpr unsigned PackedErrorsSize() {
  unsigned n = 1;
  for (const ErrorText& e : kErrorList) n += 1 + Length(e.text) + 1;
  return n;
}
struct PackedErrors {
  char bytes[PackedErrorsSize()];
};
constexpr PackedErrors PackErrors() {
  PackedErrors p{};
  unsigned i = 0;
  for (const ErrorText& e : kErrorList) {
    // Numbers from 128 up can turn negative as char, so DosErrorText casts back to uint8_t before
    // it compares.
    p.bytes[i++] = static_cast<char>(e.number);
    for (const char* s = e.text; *s;) p.bytes[i++] = *s++;
    p.bytes[i++] = 0;
  }
  return p;
}
constexpr PackedErrors kErrorTexts = PackErrors();

// Extended keys by scan code: the command keys, then the editing keys,
// which only KeySet::Editing names.
struct ScanCommand {
  uint8_t scan;
  char command;
};
constexpr ScanCommand kScanCommands[] = {
    {0x48, key::kUp},   {0x50, key::kDown}, {0x4B, key::kLeft}, {0x4D, key::kRight}, {0x3B, key::kF1},
    {0x3C, key::kF2},   {0x3D, key::kF3},   {0x47, key::kHome}, {0x49, key::kPgUp},  {0x51, key::kPgDn},
    {0x3F, key::kF5},   {0x40, key::kF6},   {0x4F, key::kEnd},  {0x53, key::kDel},
};
// ReadCommandKey searches only this many rows for KeySet::Commands, so a new command key goes
// before the editing keys and raises this count.
constexpr unsigned kCommandScans = 10;
static_assert(kScanCommands[kCommandScans - 1].command == key::kPgDn, "the command keys come first");

// "SSSS:OOOO" of the failing instruction.
Text<9> ErrorAddressText() {
  rt::CodeAddress a = rt::ErrorAddr();
  Text<9> t;
  AddHexWord(t, a.segment);
  t.Add(':');
  AddHexWord(t, a.offset);
  return t;
}

void Repeat(char c, unsigned n) {
  while (n--) rt::WriteChar(c);
}

// One slot serves both installers: installing a second handler would overwrite the procedure saved
// by the first.
rt::ExitProc previousExit;
QuitRoutine quitRoutine;

void WindowErrorExit() {
  // Unhooking comes first, so that a Halt made from here on continues with the earlier procedure
  // instead of entering this one again.
  rt::SetExitProc(previousExit);
  if (!rt::ErrorAddrSet()) return;
  uint8_t n = rt::ExitCode();
  Text<255> s("Runtime error: ");
  s.Add(DosErrorWithNumber(n));
  // The window is two columns wider than the message. "Runtime error: Division by zero (200)" has
  // 37 characters: half is 18, r is 20, and columns 22 to 60 make 39. Inside the window r is the
  // middle column, on which the two lines below are centred.
  unsigned half = s.Length() / 2;
  unsigned r = (s.Length() + 1) / 2 + 1;
  rt::Window(static_cast<uint8_t>(40 - half), 10, static_cast<uint8_t>(40 + r), 14);
  rt::TextBackground(colour::kRed);
  rt::ClrScr();
  rt::TextColor(colour::kYellow);
  rt::GotoXY(1, 2);
  ConPut(" ");
  ConPut(s);
  // The label's 22 characters and the address's 9 span r - 15 to r + 15; with r at 20 that is
  // columns 5 to 35 of 39.
  rt::GotoXY(static_cast<uint8_t>(r - 15), 3);
  ConPut("Error address in hex: ");
  ConPut(ErrorAddressText());
  rt::TextColor(colour::kLightCyan);
  rt::GotoXY(static_cast<uint8_t>(r - 11), 4);
  ConPut("(Press any key to exit)");
  ReadCommandKey();
  // Cleared before quitRoutine, so that whatever tests the error address later sees a plain exit
  // with code n.
  rt::ClearErrorAddr();
  quitRoutine(n);
}

void OptimizerErrorExit() {
  rt::SetExitProc(previousExit);
  if (!rt::ErrorAddrSet()) return;
  uint8_t n = rt::ExitCode();
  Text<48> s = DosErrorWithNumber(n);
  ConPutLn();
  ConPutLn("UNRECOVERABLE EXECUTION STATE!");
  ConPut("Runtime error: ");
  ConPut(s);
  ConPutLn();
  ConPut("Error address in hex: ");
  ConPut(ErrorAddressText());
  ConPutLn();
  ConPutLn("Program halted");
  rt::ClearErrorAddr();
  rt::Halt(n);
}
}  // namespace

void ConPut(const char* s, unsigned n) {
  if (n) rt::Write(s, static_cast<uint16_t>(n));
}

void ConPut(const char* s) { ConPut(s, Length(s)); }

void ConPutLn(const char* s) {
  ConPut(s);
  ConPut("\r\n", 2);
}

void Say(uint8_t colour, const char* s, unsigned n) {
  rt::TextColor(colour);
  ConPut(s, n);
}
void Say(uint8_t colour, const char* s) { Say(colour, s, Length(s)); }

void WriteHexByte(uint8_t value) {
  Text<3> t;
  AddHexByte(t, value);
  t.Add('h');
  ConPut(t);
}

void WriteHexDword(uint32_t value) {
  // Ten characters fill the buffer exactly: 0x00012345 becomes "0001 2345h".
  Text<10> t;
  AddHexWord(t, static_cast<uint16_t>(value >> 16));
  t.Add(' ');
  AddHexWord(t, static_cast<uint16_t>(value));
  t.Add('h');
  ConPut(t);
}

void ReportHexByte(uint8_t value) {
  Text<2> t;
  AddHexByte(t, value);
  Put(t);
}

Text<8> IntToText(int32_t value) {
  Text<8> t;
  // Only 0 to 9999 are shown as they are: 9999 gives "9999", 10000 gives "-1".
  if (value < 0 || value > 9999)
    t.Add("-1");
  else
    AddDec(t, value);
  return t;
}

char UpCaseCp437(char c) {
  // In code page 437 these are a-ring, a-umlaut and o-umlaut with their capitals; other characters
  // are left to UpCase.
  switch (static_cast<uint8_t>(c)) {
    case 0x86: return static_cast<char>(0x8F);
    case 0x84: return static_cast<char>(0x8E);
    case 0x94: return static_cast<char>(0x99);
    default: return UpCase(c);
  }
}

char ReadCommandKey(KeySet keys) {
  char c = rt::ReadKey();
  // An extended key arrives as two reads, a 0 and then the scan code. The second read has to
  // follow here, or the scan code would be taken for the next key.
  if (c == 0) {
    uint8_t scan = static_cast<uint8_t>(rt::ReadKey());
    unsigned n = keys == KeySet::Editing ? sizeof kScanCommands / sizeof kScanCommands[0] : kCommandScans;
    for (unsigned i = 0; i < n; ++i)
      if (kScanCommands[i].scan == scan) return kScanCommands[i].command;
    return static_cast<char>(scan);
  }
  // Esc stands for quit only among the command keys; with KeySet::Editing the caller can tell it
  // from kQuit.
  if (c == key::kEsc && keys == KeySet::Commands) return key::kQuit;
  return UpCase(c);
}
char ReadCommandKey() { return ReadCommandKey(KeySet::Commands); }

void DrawBox(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t colour) {
  constexpr char kTopLeft = static_cast<char>(0xC9), kTopRight = static_cast<char>(0xBB),
                 kBottomLeft = static_cast<char>(0xC8), kBottomRight = static_cast<char>(0xBC),
                 kHorizontal = static_cast<char>(0xCD), kVertical = static_cast<char>(0xBA);
  rt::TextColor(colour);
  auto edge = [&](uint8_t y, char left, char right) {
    rt::GotoXY(x1, y);
    rt::WriteChar(left);
    for (unsigned x = x1 + 1; x < x2; ++x) rt::WriteChar(kHorizontal);
    rt::WriteChar(right);
  };
  edge(y1, kTopLeft, kTopRight);
  for (unsigned y = y1 + 1; y < y2; ++y) {
    rt::GotoXY(x1, static_cast<uint8_t>(y));
    rt::WriteChar(kVertical);
    rt::GotoXY(x2, static_cast<uint8_t>(y));
    rt::WriteChar(kVertical);
  }
  edge(y2, kBottomLeft, kBottomRight);
}

void DrawScreenFrame() {
  using namespace colour;
  constexpr uint8_t kWidth = 80, kRule = 5, kKeysTop = 21, kLastRow = 25;
  DrawBox(1, 1, kWidth, 20, kWhite);
  rt::GotoXY(1, kRule);
  // CCh and B9h are the tee pieces that join this rule to the sides of the box drawn above.
  rt::WriteChar('\xCC');
  Repeat('\xCD', kWidth - 2);
  rt::WriteChar('\xB9');

  rt::GotoXY(1, kKeysTop);
  rt::TextColor(kLightGreen);
  // Row 21 fills all 80 columns: 27 + 4 + 16 + 4 + 29. A longer heading needs as many fewer #
  // signs.
  Repeat('#', 27);
  Say(kLightCyan, "===\x11");
  Say(kLightGreen, " AVAILABLE KEYS ");
  Say(kLightCyan, "\x10===");
  rt::TextColor(kLightGreen);
  Repeat('#', 29);
  for (uint8_t y = kKeysTop + 1; y < kLastRow; ++y) {
    rt::GotoXY(1, y);
    rt::WriteChar('#');
    rt::GotoXY(kWidth, y);
    rt::WriteChar('#');
  }
  rt::GotoXY(1, kLastRow);
  Repeat('#', kWidth);  // the bottom-right cell does not scroll the screen
}

uint16_t GetCursorShape() { return platform::BiosGetCursor().shape; }
void SetCursorShape(uint16_t shape) { platform::BiosSetCursorShape(shape); }

const char* DosErrorText(int32_t number) {
  // Length(e) counts the number byte and the text together, since no number is 0; one more steps
  // over the NUL. The comparison keeps the full width of number, so 258 does not match entry 2.
  // Unlisted numbers, 0 among them, run on to the closing 0.
  for (const char* e = kErrorTexts.bytes; *e; e += Length(e) + 1)
    if (static_cast<uint8_t>(*e) == number) return e + 1;
  return "Undocumented error";
}

Text<48> DosErrorWithNumber(uint16_t error) {
  Text<48> t;
  t.Add(DosErrorText(error)).Add(" (").Add(IntToText(error)).Add(')');
  return t;
}

void InstallWindowErrorExit(QuitRoutine quit) {
  // Stored before the handler is installed, so that WindowErrorExit has a routine to call from its
  // first possible run.
  quitRoutine = quit;
  previousExit = rt::GetExitProc();
  rt::SetExitProc(WindowErrorExit);
}

void InstallOptimizerErrorExit() {
  previousExit = rt::GetExitProc();
  rt::SetExitProc(OptimizerErrorExit);
}

}  // namespace hwlib
