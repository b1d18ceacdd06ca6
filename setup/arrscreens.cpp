// Screen set 3: the address regions ARR0-ARR7 with their RCRs, and the two
// dialogs that write a region's start and size at once.
#include <array>

#include "hwlib/cfgreg.h"
#include "hwlib/conio.h"
#include "hwlib/probe.h"
#include "runtime/crt.h"
#include "setup/keys.h"
#include "setup/setup.h"
#include "setup/setvalues.h"

namespace setup {

namespace {

// An ARR's low byte: address bits 15-12 over the size code.
constexpr uint8_t kArrAddressBits = 0xF0, kArrSizeBits = 0x0F;
// The two codes outside the doubling scale: 0 switches the region off and 15 stands for the whole
// 4 GB. Size arithmetic has to sort them out before it shifts by the code.
constexpr uint8_t kSizeOff = 0, kSize4Gb = 15;
// The region with a coarser size scale of its own: code 1 means 256 KB here and 4 KB on the
// others. Hence the arr7 flags and the second name table.
constexpr uint8_t kArr7 = 7;
constexpr uint8_t kRcrTop = 11;  // bit 7 of the RCR, beside the region check
constexpr uint8_t kCheckX = 22, kCheckY = 11, kSecondCheckX = 47;
constexpr uint8_t kLabelX = 15;

// Size names by code, one after another, each ended by its NUL.
constexpr char kSizeNames[] =
    "Disabled\0" "4 KB\0" "8 KB\0" "16 KB\0" "32 KB\0" "64 KB\0" "128 KB\0" "256 KB\0" "512 KB\0" "1 MB\0"
    "2 MB\0" "4 MB\0" "8 MB\0" "16 MB\0" "32 MB\0" "4 GB";
// The last name has no written \0, since the literal's own terminator ends it; adding one would
// make the count 17 and fail the assertion below.
constexpr char kArr7SizeNames[] =
    "Disabled\0" "256 KB\0" "512 KB\0" "1 MB\0" "2 MB\0" "4 MB\0" "8 MB\0" "16 MB\0" "32 MB\0" "64 MB\0"
    "128 MB\0" "256 MB\0" "512 MB\0" "1 GB\0" "2 GB\0" "4 GB";
// Counts NULs, the literal's implicit one included, so the result is the number of names.
template <unsigned N>
constexpr unsigned NameCount(const char (&names)[N]) {
  unsigned n = 0;
  for (char c : names) n += c == 0;
  return n;
}
static_assert(NameCount(kSizeNames) == kArrSizeBits + 1 && NameCount(kArr7SizeNames) == kArrSizeBits + 1,
              "a name for every size code");

// Walks over `code` names to reach the wanted one: code 3 skips "Disabled", "4 KB" and "8 KB" and
// lands on "16 KB". The mask keeps the walk inside the table even for a whole low byte. The result
// points into the constant table.
const char* SizeName(unsigned n, uint8_t code) {
  const char* name = n == kArr7 ? kArr7SizeNames : kSizeNames;
  for (code &= kArrSizeBits; code; --code) name += Length(name) + 1;
  return name;
}

// What a region is expected to cover.
enum class Check : uint8_t { Expected, SmmOrLfb, Lfb, MainMemory };
struct [[gnu::packed]] RegionCheck {  // packed: rows of constant tables
  Check kind;
  uint32_t start;   // Expected: the start it should have
  uint8_t code;     // and its size code
  const char* found;
  const char* missing;
};
// Indexed by region number. Code 6 is 128 KB, so region 0 is expected to span A0000h-BFFFFh; code
// 7 is 256 KB, which takes region 1 from C0000h to FFFFFh.
const RegionCheck kChecks[8] = {
    {Check::Expected, 0x000A0000, 6, "Video Buffer space", "Not defining Video Buffer, as recommended!"},
    {Check::Expected, 0x000C0000, 7, "Device/ROM space", "Not defining ROM space, as recommended!"},
    {Check::Lfb, 0, 0, nullptr, nullptr},
    {Check::SmmOrLfb, 0, 0, nullptr, nullptr},
    {Check::Lfb, 0, 0, nullptr, nullptr},
    {Check::Lfb, 0, 0, nullptr, nullptr},
    {Check::Lfb, 0, 0, nullptr, nullptr},
    {Check::MainMemory, 0, 0, nullptr, nullptr},
};

const char kSuspiciousSize[] = "Suspicious size!";

struct Arr {
  uint8_t high, middle, low;  // their indexes
};
// A table row holds the index of the low byte first, so the order is turned round here. n must be
// 0 to 7.
Arr ArrOf(unsigned n) {
  const uint8_t* i = hwlib::ArrIndexTable[n];
  return {i[2], i[1], i[0]};
}

// Bits 7 to 1; bit 0 is RCD, on ARR7's region RCE.
const char* const kRcrLabels[] = {
    "Res",
    "Res",
    "NLB; Negate LBA# pin enable",
    "WT ; Write Through caching enable",
    "WG ; Write Gathering enable",
    "WL ; Weak Locking enable",
    "WWO; Weak Write Ordering enable",
};

void AddIndex(hwlib::Text<64>& t, uint8_t index) {
  hwlib::AddHexByte(t, index);
  t.Add('h');
}

// The region number is shown as a single character, which holds for 0 to 7.
void DrawTitles(unsigned n) {
  hwlib::Text<64> arr, rcr;
  char digit = static_cast<char>('0' + n);
  arr.Assign(" reg i ");
  AddIndex(arr, ArrOf(n).high);
  arr.Add('-');
  AddIndex(arr, ArrOf(n).low);
  arr.Add(": Address Region Register ").Add(digit).Add(" (ARR").Add(digit).Add(") ");
  rcr.Assign(" reg index ");
  AddIndex(rcr, hwlib::RcrIndexTable[n]);
  rcr.Add(": Region Control Register ").Add(digit).Add(" (RCR").Add(digit).Add(") ");
  OpenContent(arr);
  SecondTitle(rcr);
}

// The last address of a region; a sum past the top of the 4 GB space stops
// there.
uint32_t EndAddress(uint32_t start, uint8_t code, bool arr7) {
  // Code 15 must leave before the shifts: on ARR7 the size would overflow 32 bits to 0, on the
  // others it would come out as 64 MB.
  if (code == kSize4Gb) return 0xFFFFFFFF;
  // Callers keep code 0 out, as the shift by code - 1 would be negative. Code 6 gives 1000h << 5 =
  // 20000h, so a start of A0000h ends at BFFFFh; on ARR7 code 1 gives 40000h, 256 KB.
  uint32_t size = arr7 ? uint32_t{0x20000} << code : uint32_t{0x1000} << (code - 1);
  uint32_t end = start + (size - 1);
  return end < start ? 0xFFFFFFFF : end;
}

// Returns nothing, which lets the checks write `return ShowAt(...)` to stop after one message.
void ShowAt(uint8_t x, uint8_t colour, const char* text) {
  GotoScreen(x, kCheckY);
  Say(colour, text);
}

// Reached for region 7 alone, so the code is read on the ARR7 scale: code 9 is 256 << 8 = 65536
// KB, 64 MB.
void DrawMainMemoryCheck(uint32_t start, uint8_t code) {
  if (start != 0) return ShowAt(kCheckX, kLightRed, "Should be Main Memory space! (Address 0000 0000h)");
  ShowAt(kCheckX, kLightCyan, "Main Memory space");
  // Sizes in KB; a memory size of -1 (above 64 MB) never warns.
  int32_t size = code == kSizeOff ? 0 : int32_t{256} << (code - 1);
  // Signed on purpose: -1 has to compare below each size. As an unsigned number it would be the
  // largest value and make nearly any region look too small.
  int32_t memory = state.memorySizeKb;
  if (code == kSizeOff || size < memory) return ShowAt(kSecondCheckX, kLightRed, kSuspiciousSize);
  // Memory that is no power of two needs the next larger size: 49152 KB (48 MB) is covered by
  // 65536 KB. The text goes on at the cursor, right behind "Main Memory space".
  if (size > memory && memory > 0) Say(kLightCyan, " (rounded upwards)");
}

// Compares the region's current start, and for some kinds its size, with what kChecks expects. An
// LFB region that does not match gets no message at all.
void DrawRegionCheck(unsigned n, uint32_t start, uint8_t code) {
  const RegionCheck& c = kChecks[n];
  switch (c.kind) {
    case Check::Expected:
      // The start decides first; the size is judged only for a region that begins where expected.
      // One that is off with start 0 therefore reads as not defined.
      if (start != c.start) return ShowAt(kCheckX, kLightRed, c.missing);
      ShowAt(kCheckX, kLightCyan, c.found);
      if (code != c.code) ShowAt(kSecondCheckX, kLightRed, kSuspiciousSize);
      return;
    case Check::SmmOrLfb:
      // With SM3 set this region defines the SMM space, whatever its address. With SM3 clear it is
      // judged like the LFB regions.
      if (hwlib::GetCfgReg(hwlib::kCcr1) & hwlib::kSm3) return ShowAt(kCheckX, kLightCyan, "SMM space");
      [[fallthrough]];
    case Check::Lfb: {
      uint32_t lfb = 0;
      bool found = hwlib::VbeLfbAddress(lfb) >= 0;
      // lfb means something only when the call succeeded. The test for 0 keeps an unused region
      // from matching a reported address of 0.
      if (found && lfb == start && start != 0) ShowAt(kCheckX, kLightCyan, "LFB space");
      return;
    }
    case Check::MainMemory:
      return DrawMainMemoryCheck(start, code);
  }
}

// ---- the dialogs ---------------------------------------------------------------

const Piece kAddressDialog[] = {
    At(49, 13, kLightCyan, " Enter new Starting Address:"),
    At(49, 15, kLightRed, "   (Press "),
    Then(kYellow, "<Esc> "),
    Then(kLightRed, "to cancel)"),
};
// "0000 0000": characters 1-4 and 6 take digits; 7-9 stay 0 (4 KB steps).
constexpr HexField kAddressField = {58, 14, 11, 9, 6, 0b101111, false};

// No text mentions Enter, though that is the key that accepts the size.
const Piece kSizeDialog[] = {
    At(49, 13, kLightCyan, " Select new Region Size:"),
    At(49, 15, kLightRed, " ("),
    Then(kYellow, "PgUp/Dn"),
    Then(kLightRed, ", "),
    Then(kYellow, "Esc "),
    Then(kLightRed, "to cancel)"),
};
// Names are right-aligned in 6 columns, but "Disabled" needs 8; the 11 blanked columns leave room
// for it.
constexpr uint8_t kFieldX = 58, kFieldY = 14, kFieldWidth = 11, kSizeNameWidth = 6;

}  // namespace

// True when the start is a multiple of the region's size, or the region is off. Otherwise it also
// writes the warning at the current cursor position, so call it where that text belongs.
bool CheckArrAlignment(uint32_t start, uint8_t code, bool arr7) {
  if (code == kSizeOff) return true;
  bool aligned;
  if (code == kSize4Gb) {
    aligned = start == 0;
  } else {
    uint32_t blocks = start >> 12;  // 4 KB blocks
    // The size in 4 KB blocks, a power of two, so step - 1 masks the bits that must be 0. Start
    // A0000h is block A0h: code 6 gives step 32 and passes, code 7 gives step 64 and leaves 20h, a
    // conflict.
    uint32_t step = arr7 ? uint32_t{32} << code : uint32_t{1} << (code - 1);
    aligned = (blocks & (step - 1)) == 0;
  }
  if (!aligned) {
    Say(kLightRed, "  Address/Size conflict!");
    ConPut("\r\n");
  }
  return aligned;
}

// Draws from the registers as they are now, while the RCR rows also show the set values. The
// address line comes first because the alignment warning continues it.
void DrawArrScreen(unsigned n) {
  bool arr7 = n == kArr7;
  DrawTitles(n);
  Arr arr = ArrOf(n);
  uint8_t high = hwlib::GetCfgReg(arr.high);
  uint8_t middle = hwlib::GetCfgReg(arr.middle);
  uint8_t low = hwlib::GetCfgReg(arr.low);
  // The low byte shares its place with the size code, so just its upper four bits join the
  // address, as bits 15-12. Bytes 00h, 0Ah, 06h give start 000A0000h and code 6.
  uint32_t start = uint32_t{high} << 24 | uint32_t{middle} << 16 | static_cast<uint32_t>(low & kArrAddressBits) << 8;
  uint8_t code = low & kArrSizeBits;

  GotoScreen(2, 10);
  Say(kLightGreen, "  Starting Address: ");
  rt::TextColor(kLightCyan);
  hwlib::WriteHexDword(start);
  Say(kLightGreen, ", Region Size: ");
  Say(kLightCyan, SizeName(n, code));
  // An off region passes the alignment check, so the second test is what keeps code 0 away from
  // EndAddress.
  if (CheckArrAlignment(start, code, arr7) && code != kSizeOff) {
    GotoScreen(54, 10);
    Say(kLightGreen, "(End: ");
    rt::TextColor(kLightCyan);
    hwlib::WriteHexDword(EndAddress(start, code, arr7));
    Say(kLightGreen, ")");
  }
  DrawRegionCheck(n, start, code);

  DrawRegisterBits(hwlib::RcrIndexTable[n], setValues.rcrBits[n], kRcrTop);
  DrawLabels({kLabelX, kRcrTop, kRcrLabels});
  // Seven labels fill rows 11 to 17, so bit 0 lands on row 18. Its label is apart because its
  // meaning depends on the region.
  GotoScreen(kLabelX, static_cast<uint8_t>(kRcrTop + std::size(kRcrLabels)));  // still in their colour
  ConPut(arr7 ? "RCE; Region Cache Enable" : "RCD; Region Cache Disable");
  // Right after the bit 0 label; both variants end in the same column.
  Say(kLightGreen, arr7 ? "          Include in config file: " : "         Include in config file: ");
  Say(kLightCyan, setValues.arrInclude[n] ? "Yes" : "No");
  DrawKeyHelp(ScreenKeyHelp(Offset(ScreenId::Arr0, n)));
}

// Writes the typed address straight to the registers; a cancelled edit returns before the first
// write.
void EnterArrAddress() {
  Arr arr = ArrOf(state.arrScreen);
  OpenDialog(49, 12, 77, 16, kAddressDialog);
  char text[] = "0000 0000";
  if (!EditHexField(kAddressField, text)) return;
  // Characters 0-1 are the high byte, 2-3 the middle one, and character 5, past the blank, holds
  // address bits 15-12. "000A 0000" gives 00h, 0Ah and 0.
  hwlib::SetCfgReg(arr.high, HexByteValue(text));
  hwlib::SetCfgReg(arr.middle, HexByteValue(text + 2));
  // The size code in the lower four bits is kept, so a new address does not resize the region.
  ReplaceCfgBits(arr.low, kArrSizeBits, static_cast<uint8_t>(HexDigitValue(text[5]) << 4));
}

// Starts from the current size and lets the user page through the codes. The register is written
// after Enter alone, so leaving with the quit key changes nothing.
void SelectArrSize() {
  unsigned n = state.arrScreen;
  Arr arr = ArrOf(n);
  OpenDialog(49, 12, 74, 16, kSizeDialog);
  uint8_t choice = hwlib::GetCfgReg(arr.low) & kArrSizeBits;
  for (;;) {
    GotoScreen(kFieldX, kFieldY);
    // Blanks the whole field first, or a short name would leave parts of a longer one standing.
    for (uint8_t i = 0; i < kFieldWidth; ++i) ShowChar(' ');
    GotoScreen(kFieldX, kFieldY);
    const char* name = SizeName(n, choice);
    rt::TextColor(kYellow);
    for (uint16_t i = Length(name); i < kSizeNameWidth; ++i) ShowChar(' ');
    ConPut(name);
    // The variable does not get in the way of the key namespace: a name before :: is looked up
    // among namespaces and types, not variables.
    char key = hwlib::ReadCommandKey();
    // Both directions wrap round, 4 GB to Disabled and back, so choice stays within 0 to 15 and
    // cannot spill into the address bits.
    if (key == key::kPgUp) choice = choice == kSize4Gb ? kSizeOff : static_cast<uint8_t>(choice + 1);
    if (key == key::kPgDn) choice = choice == kSizeOff ? kSize4Gb : static_cast<uint8_t>(choice - 1);
    if (key == key::kQuit) return;
    if (key == key::kEnter) break;
  }
  ReplaceCfgBits(arr.low, kArrAddressBits, choice);
}

// Changes the set value for the config file; no register is touched.
void ToggleArrInclude() {
  bool& include = setValues.arrInclude[state.arrScreen];
  include = !include;
}

}  // namespace setup
