// What a PC gives a real-mode program, and nothing more: the processor, far
// memory, one function per BIOS and DOS service the package uses (each
// answering as the real interrupt does) and the program's start-up data.
// Exactly one backend implements it per build: platform/dos (real mode) or
// platform/sim (the simulated PC driven by simpc). Everything built on top
// (windows, key splitting, the exit chain, run-time errors, files by line)
// lives in runtime/.
#pragma once

#include <cstdint>

namespace platform {

// ---- CPU ------------------------------------------------------------------

void OutPort(uint16_t port, uint8_t value);
uint8_t InPort(uint16_t port);
void IoDelay();  // one write to port 80h

using Flags = uint32_t;
inline constexpr Flags kInterruptFlag = 1u << 9;
inline constexpr Flags kAcFlag = 1u << 18;
Flags SaveFlagsCli();            // save FLAGS, then CLI
void RestoreFlags(Flags saved);  // IF comes back only if it was set

uint32_t ReadCr0();
void WriteCr0(uint32_t value);
void WriteTr1(uint32_t value);  // faults unless DBR0 bit 6 is set
uint32_t ReadTr2();
void WriteTr2(uint32_t value);

// 0: FLAGS 15-12 stick at 1 (8086), 1: they cannot be set (286), 2: 386+.
int CpuGeneration();
// Clear SF ZF AF PF CF, DIV 5 by 2 (8 bit), return the low FLAGS byte.
uint8_t Div5By2Flags();
// DIV of a 32-bit dividend by a 16-bit divisor (DX:AX by r/m16): the
// quotient; a divisor of 0 or a quotient above FFFFh is the processor's
// divide error (INT 0), which does not return.
uint16_t Div32By16(uint32_t dividend, uint16_t divisor);
uint32_t ReadEflags();
void WriteEflags(uint32_t value);

// The interrupt vectors of the processor's faults and of DOS's Ctrl-Break
// and critical-error handlers.
inline constexpr uint8_t kIntDivideError = 0x00;
inline constexpr uint8_t kIntInvalidOpcode = 0x06;
inline constexpr uint8_t kIntCtrlBreak = 0x23;
inline constexpr uint8_t kIntCriticalError = 0x24;

struct CpuidRegs {
  uint32_t eax, ebx, ecx, edx;
};
// Faults (invalid opcode) where the instruction is not available.
CpuidRegs Cpuid(uint32_t leaf);

// Busy loop of n steps: lets time pass (interrupts stay as they are).
void Spin(uint16_t n);

// ---- Memory: conventional memory by segment and offset ----------------------

uint8_t FarRead8(uint16_t segment, uint16_t offset);
uint16_t FarRead16(uint16_t segment, uint16_t offset);
void FarWrite8(uint16_t segment, uint16_t offset, uint8_t value);
void FarWrite16(uint16_t segment, uint16_t offset, uint16_t value);
// `count` words within one segment, from src to dst; overlapping ranges are
// copied as if through a buffer.
void FarCopy16(uint16_t segment, uint16_t dst, uint16_t src, uint16_t count);
void FarFill16(uint16_t segment, uint16_t dst, uint16_t value, uint16_t count);

// A far pointer as the BIOS stores it: offset first.
struct FarPtr {
  uint16_t offset, segment;
};

// The BIOS data area (segment 0040h) and the colour text video memory.
inline constexpr uint16_t kBiosDataSegment = 0x0040;
inline constexpr uint16_t kBdaShiftState = 0x0017;  // bit 1: Left Shift held (rt::kLeftShift)
inline constexpr uint16_t kBdaVideoMode = 0x0049;   // 7: monochrome
inline constexpr uint16_t kBdaColumns = 0x004A;
inline constexpr uint16_t kBdaCursorPos = 0x0050;   // page 0: column, row
inline constexpr uint16_t kBdaCursorShape = 0x0060;
inline constexpr uint16_t kBdaTimerTicks = 0x006C;  // 18.2 a second
inline constexpr uint16_t kBdaLastRow = 0x0084;     // rows - 1 (EGA and later)
inline constexpr uint16_t kColourTextSegment = 0xB800;
inline constexpr uint16_t kMonoTextSegment = 0xB000;
inline constexpr uint8_t kMonoVideoMode = 7;

// ---- Ports: the timer, the system control port, the CMOS -------------------

// PIT channel 2 drives the speaker and times the clock probe; its input
// clock runs at 1193182 Hz.
inline constexpr uint16_t kPitChannel2 = 0x42, kPitControl = 0x43;
inline constexpr uint32_t kPitHz = 1193182;
// Control words: channel 2, low then high byte, mode 0 (one count down) or
// mode 3 (square wave); read-back latching channel 2's count and status.
inline constexpr uint8_t kPitChannel2Mode0 = 0xB0;
inline constexpr uint8_t kPitChannel2SquareWave = 0xB6;
inline constexpr uint8_t kPitReadBackChannel2 = 0xC8;
// Port 61h: bit 0 gates channel 2, bit 1 passes its output to the speaker.
inline constexpr uint16_t kSystemControlPort = 0x61;
inline constexpr uint8_t kTimer2Gate = 0x01, kSpeakerData = 0x02;
// CMOS index and data ports; 17h/18h: extended memory in KB, low and high byte.
inline constexpr uint16_t kCmosIndex = 0x70, kCmosData = 0x71;
inline constexpr uint8_t kCmosExtMemLow = 0x17, kCmosExtMemHigh = 0x18;

// ---- BIOS -----------------------------------------------------------------

// INT 10h, page 0. 03h: cursor shape (start and end scan lines) and position.
struct BiosCursor {
  uint16_t shape;
  uint8_t row, col;  // 0-based
};
BiosCursor BiosGetCursor();
void BiosSetCursorPos(uint8_t row, uint8_t col);  // 02h
void BiosSetCursorShape(uint16_t shape);          // 01h; 2000h hides it
// 0Eh, teletype output of one character; the package uses it for BEL, which
// sounds the BIOS beep and moves nothing.
void BiosTeletype(char c);

// VESA BIOS extension: 4F00h and 4F01h fill these blocks (ES:DI) and return
// AX (004Fh: supported and done).
inline constexpr uint16_t kVbeOk = 0x004F;
struct [[gnu::packed]] VbeControllerInfo {
  char signature[4];    // "VESA"; the caller puts "VBE2" to ask for the 2.0 fields
  uint16_t version;     // BCD, major in the high byte: 0200h
  FarPtr oemString;
  uint32_t capabilities;
  FarPtr modeList;      // words, ended by FFFFh
  uint16_t totalMemory;  // in 64 KB blocks
  uint16_t oemSoftwareRev;
  FarPtr oemVendorName, oemProductName, oemProductRev;
  uint8_t reserved[222];
  uint8_t oemData[256];
};
static_assert(sizeof(VbeControllerInfo) == 512, "4F00h fills 512 bytes");
struct [[gnu::packed]] VbeModeInfo {
  uint16_t modeAttributes;
  uint8_t winAAttributes, winBAttributes;
  uint16_t winGranularity, winSize, winASegment, winBSegment;
  FarPtr winFuncPtr;
  uint16_t bytesPerScanLine;
  uint16_t xResolution, yResolution;
  uint8_t xCharSize, yCharSize, numberOfPlanes, bitsPerPixel, numberOfBanks, memoryModel, bankSize,
      numberOfImagePages, reserved0;
  uint8_t redMaskSize, redFieldPosition, greenMaskSize, greenFieldPosition, blueMaskSize,
      blueFieldPosition, rsvdMaskSize, rsvdFieldPosition, directColorModeInfo;
  uint32_t physBasePtr;  // VBE 2.0: the linear frame buffer
  uint32_t offScreenMemOffset;
  uint16_t offScreenMemSize;
  uint8_t reserved[206];
};
static_assert(sizeof(VbeModeInfo) == 256, "4F01h fills 256 bytes");
uint16_t VbeGetControllerInfo(VbeControllerInfo& info);
uint16_t VbeGetModeInfo(uint16_t mode, VbeModeInfo& info);

// INT 16h. 00h waits for a key: scan code high, character low (0 for an
// extended key). 01h: whether one is waiting (without taking it).
uint16_t BiosReadKey();
bool BiosKeyWaiting();

// INT 15h 86h: waits the microseconds; false (carry) where the BIOS lacks it.
bool BiosWait(uint32_t microseconds);

// ---- DOS: the process --------------------------------------------------------

// DOS error codes a service answers with (carry set, AX; 59h reports them
// too). The simulated DOS answers with them and the run-time library's I/O
// result passes them on.
inline constexpr uint16_t kDosOk = 0;
inline constexpr uint16_t kDosInvalidFunction = 1;
inline constexpr uint16_t kDosFileNotFound = 2;
inline constexpr uint16_t kDosPathNotFound = 3;
inline constexpr uint16_t kDosTooManyOpenFiles = 4;
inline constexpr uint16_t kDosAccessDenied = 5;
inline constexpr uint16_t kDosInvalidHandle = 6;
inline constexpr uint16_t kDosNotEnoughMemory = 8;
inline constexpr uint16_t kDosInvalidAccessCode = 12;
inline constexpr uint16_t kDosInvalidDrive = 15;
inline constexpr uint16_t kDosCurrentDirectory = 16;  // 3Ah: it is a drive's current directory
inline constexpr uint16_t kDosNotSameDevice = 17;
inline constexpr uint16_t kDosNoMoreFiles = 18;
inline constexpr uint16_t kDosWriteProtected = 19;  // 19-32: the critical errors 0-13
inline constexpr uint16_t kStdOutput = 1;
inline constexpr uint16_t kStdError = 2;

// INT 21h 40h: write to a handle. Returns 0 or the DOS error code; `written`
// gets the bytes written (fewer than asked: the disk is full).
uint16_t DosWrite(uint16_t handle, const void* data, uint16_t length, uint16_t& written);
// INT 21h 4Ch: ends the program with the exit code.
[[noreturn]] void DosExit(uint8_t code);

// ---- Start-up data ------------------------------------------------------------

// The program segment prefix: the command tail at 80h (length byte, at most
// 127 bytes, ended by CR) and at 2Ch the segment of the environment, whose
// strings are followed by an empty one, a word count and the program's path.
uint16_t PspSegment();
inline constexpr uint16_t kPspEnvironment = 0x002C;
inline constexpr uint16_t kPspTail = 0x0080;
// The image starts one paragraph block (100h bytes) after the PSP; error
// addresses are shown relative to it.
inline uint16_t LoadSegment() { return static_cast<uint16_t>(PspSegment() + 0x10); }

// CS:IP of a place in the program's code (a return address).
FarPtr CodeAddressOf(const void* code);

// What a program writes before it identifies the processor, and the opening
// of its not-detected line. Every instruction of the DOS build may carry a
// 386 operand or address prefix, so nothing compiled can run on an 8086 or a
// 286: the DOS start-up writes these texts itself in 8086 code there and ends
// with exit code 4, or with exit code 1 when a program that takes no
// parameters was given one. On a 386 the program writes them through its
// normal output (hwlib/start.h). The DOS start-up reads this record in 8086
// code: keep the layout (checked where it is read).
enum class StartOutput : uint8_t {
  Report,   // standard output (korvane, lumiket)
  Console,  // the screen at the cursor (palvern, INSTALL)
};
struct StartTexts {
  StartOutput output;
  const char* head;         // banner and empty lines, each line ended by CR LF
  const char* notDetected;  // empty line, then the text before "class,dir0)"
  // A program that takes no parameters: what it ends with when given one
  // (lines ended by CR LF); nullptr where parameters are taken.
  const char* noParameters = nullptr;
};

// ---- Entry points of the run-time library ----------------------------------
// The backend's start-up calls these, as a C start-up calls its library's
// entry; the run-time library defines them. C names, so that a link can ask
// for them by name (the simulator's library does).

// The program run: takes the start-up data, runs `main`, and ends the
// program as returning from the main block does (the exit procedures, then
// exit code 0).
extern "C" [[noreturn]] void ProgramEntry(void (*main)());
// A trap at CS:IP `at`: a processor fault (vector kIntDivideError or
// kIntInvalidOpcode) or a critical error DOS does not let fail
// (kIntCriticalError, with DOS's error `code`). Ends the program through its
// exit procedures with the run-time error of the trap.
extern "C" [[noreturn]] void TrapEntry(uint8_t vector, uint8_t code, FarPtr at);

// ---- DOS: files, drives, directories ----------------------------------------
// One function per INT 21h service. Each returns what DOS leaves: 0 where the
// carry flag comes back clear, else the error code in AX (one of the kDos
// errors above, or 83 for a failure through the critical-error handler: the
// extended error then says why). Paths are ASCIZ, as DOS takes
// them. The program's INT 24h handler answers "fail" where DOS allows it;
// where it does not, the program ends through its exit procedures with
// run-time error 150 + the critical-error code. Ctrl-C and Ctrl-Break
// (INT 23h) are ignored: the interrupted call goes on.

inline constexpr uint16_t kDosFailOnInt24 = 83;

// File attributes: of 3Ch's new file, what 4Eh looks for besides plain
// files, the DTA's attribute byte.
inline constexpr uint8_t kDosAttrReadOnly = 0x01;
inline constexpr uint8_t kDosAttrHidden = 0x02;
inline constexpr uint8_t kDosAttrSystem = 0x04;
inline constexpr uint8_t kDosAttrVolume = 0x08;
inline constexpr uint8_t kDosAttrDirectory = 0x10;
inline constexpr uint8_t kDosAttrArchive = 0x20;
inline constexpr uint8_t kDosAttrAny = 0x3F;

enum : uint8_t { kDosOpenRead = 0, kDosOpenWrite = 1, kDosOpenReadWrite = 2 };  // AL of 3Dh
enum : uint8_t { kDosSeekStart = 0, kDosSeekCurrent = 1, kDosSeekEnd = 2 };    // AL of 42h

uint16_t DosCreate(const char* path, uint8_t attr, uint16_t& handle);    // 3Ch: create or truncate
uint16_t DosOpen(const char* path, uint8_t access, uint16_t& handle);    // 3Dh
uint16_t DosClose(uint16_t handle);                                     // 3Eh
uint16_t DosRead(uint16_t handle, void* buffer, uint16_t count, uint16_t& done);       // 3Fh
// Writing is DosWrite (40h) above. To a file, a length of 0 cuts (or
// extends) it at the current position.
uint16_t DosSeek(uint16_t handle, uint8_t from, int32_t offset, uint32_t& position);  // 42h
uint16_t DosDelete(const char* path);                 // 41h
uint16_t DosRename(const char* from, const char* to);  // 56h
uint16_t DosMkDir(const char* path);                  // 39h
uint16_t DosRmDir(const char* path);                  // 3Ah: an empty directory
uint16_t DosChDir(const char* path);                  // 3Bh: the drive's directory, not the current drive
// 47h: drive 0 = current, 1 = A:, ...; the directory without the drive and
// the first backslash ("" for the root), ASCIZ.
uint16_t DosGetCurDir(uint8_t drive, char (&path)[64]);
uint8_t DosGetDrive();                // 19h: 0 = A:
uint8_t DosSetDrive(uint8_t drive);   // 0Eh: 0 = A:; returns the number of drive letters (LASTDRIVE)

// The disk transfer area a search fills (43 bytes, no padding): DOS keeps its
// search state in the first 21 bytes, which FindNext needs back unchanged.
struct DosDta {
  uint8_t reserved[21];
  uint8_t attr;
  uint8_t time[2], date[2];  // packed DOS time and date, low byte first
  uint8_t size[4];           // low byte first
  char name[13];             // "NAME.EXT", ASCIZ
};
static_assert(sizeof(DosDta) == 43, "the DTA of a search is 43 bytes");
uint16_t DosFindFirst(const char* pattern, uint8_t attr, DosDta& dta);  // 1Ah, 4Eh
uint16_t DosFindNext(DosDta& dta);                                      // 1Ah, 4Fh

bool DosGetVerify();          // 54h
void DosSetVerify(bool on);   // 2Eh
// 48h with BX = FFFFh: the largest block DOS could still give, in paragraphs.
uint16_t DosLargestBlock();
struct DosExtError {
  uint16_t error;
  uint8_t errorClass, action, locus;
};
DosExtError DosExtendedError();  // 59h: about the last call that failed

}  // namespace platform
