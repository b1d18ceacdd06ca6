// libFuzzer target for the korvane.cfg reader (clang builds only): any bytes
// as the file; the reader must store only values the writer could write and
// write only the ARR bytes of regions it marked included.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hwlib/cfgfile.h"
#include "hwlib/cfgreg.h"
#include "platform/sim/machine.h"
#include "tests/sim/temp_dir.h"

namespace {

constexpr uint8_t kUnread = 0xAA;

struct Record {
  uint8_t cdValue, nwValue, btbBits[8], ccrBits[6][8], iortValue;
  bool arrInclude[8];
  uint8_t rcrBits[8][8], dbr0Bits[8], reg34Bits[8], reg38Bits[8];
  int16_t dor0Value, dbrValue[3];
  uint8_t dir3High, dir3Low;
};

void Check(bool ok) {
  if (!ok) std::abort();
}
bool State(uint8_t v) { return v <= 2 || v == kUnread; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static sim_test::TempDir c;
  static sim::Machine m(*sim::FindProfile("6x86"));
  static bool mounted = m.dos().Mount('C', c.Path());
  Check(mounted);
  sim_test::WriteHost(c.Path() / "KORVANE.CFG", std::string(reinterpret_cast<const char*>(data), size));

  Record r;
  std::memset(&r, kUnread, sizeof r);
  for (bool& b : r.arrInclude) b = false;
  r.dor0Value = r.dbrValue[0] = r.dbrValue[1] = r.dbrValue[2] = -1;
  hwlib::CfgReadResult result{};
  m.ClearAccessLog();
  m.Run([&] {
    hwlib::MapenOn();
    result = hwlib::ReadConfigFile("C:\\", 3, hwlib::FieldsOf(r),
                                   size % 2 ? hwlib::CfgSkipped::NoChange : hwlib::CfgSkipped::Keep);
    hwlib::MapenOff();
  });
  Check(result.ioError == 0);
  Check(result.formatError <= 14 || result.formatError == 20);
  Check(State(r.cdValue) && State(r.nwValue));
  for (uint8_t v : r.btbBits) Check(State(v));
  for (auto& reg : r.ccrBits)
    for (uint8_t v : reg) Check(State(v));
  for (auto& reg : r.rcrBits)
    for (uint8_t v : reg) Check(State(v));
  for (int i = 0; i < 8; ++i) Check(State(r.dbr0Bits[i]) && State(r.reg34Bits[i]) && State(r.reg38Bits[i]));
  Check(r.iortValue <= 9 || r.iortValue == kUnread);
  for (int16_t v : {r.dor0Value, r.dbrValue[0], r.dbrValue[1], r.dbrValue[2]}) Check(v >= -1 && v <= 256);
  Check((r.dir3High <= 16 || r.dir3High == kUnread) && (r.dir3Low <= 16 || r.dir3Low == kUnread));

  // Data writes at 23h: only to the ARR indexes of included regions (and CCR3 for MAPEN).
  const auto& log = m.AccessLog();
  for (size_t i = 0; i + 1 < log.size(); ++i) {
    if (!(log[i].kind == sim::AccessKind::Out && log[i].port == 0x22)) continue;
    if (!(log[i + 1].kind == sim::AccessKind::Out && log[i + 1].port == 0x23)) continue;
    uint8_t index = static_cast<uint8_t>(log[i].value);
    if (index == hwlib::kCcr3) continue;
    bool ok = false;
    for (int n = 0; n < 8; ++n)
      for (uint8_t k : hwlib::ArrIndexTable[n]) ok = ok || (r.arrInclude[n] && index == k);
    Check(ok);
  }
  return 0;
}
