#include "platform/sim/cmos.h"

namespace sim {

namespace {
// The clock reads this date and time at power-on (an arbitrary choice).
constexpr int64_t kPowerOnDays = 10227;  // 1998-01-01 in days since 1970-01-01
constexpr int64_t kPowerOnSecond = 9 * 3600;

// Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
void CivilFromDays(int64_t z, int& year, unsigned& month, unsigned& day) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  unsigned doe = static_cast<unsigned>(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int>(yoe) + static_cast<int>(era) * 400 + (month <= 2);
}
}  // namespace

Cmos::Cmos(VirtualClock clock) : clock_(std::move(clock)) {
  // What a BIOS setup of the time leaves: status registers with the 1024 Hz
  // rate, 24-hour BCD mode and valid RAM; one 1.44 MB floppy, a user-typed
  // hard disk, a coprocessor, VGA, 640 KB base memory.
  ram_[0x0A] = 0x26;
  ram_[0x0B] = 0x02;
  ram_[0x0D] = 0x80;
  ram_[0x10] = 0x40;
  ram_[0x12] = 0xF0;
  ram_[0x14] = 0x03;
  ram_[0x15] = 0x80;
  ram_[0x16] = 0x02;
  ram_[0x19] = 0x2F;
  ram_[0x32] = 0x19;
  SetExtendedMemoryKb(0);
}

void Cmos::SetExtendedMemoryKb(uint16_t kb) {
  ram_[platform::kCmosExtMemLow] = ram_[0x30] = static_cast<uint8_t>(kb);
  ram_[platform::kCmosExtMemHigh] = ram_[0x31] = static_cast<uint8_t>(kb >> 8);
  UpdateChecksum();
}

void Cmos::UpdateChecksum() {
  unsigned sum = 0;
  for (int i = 0x10; i <= 0x2D; ++i) sum += ram_[i];
  ram_[0x2E] = static_cast<uint8_t>(sum >> 8);
  ram_[0x2F] = static_cast<uint8_t>(sum);
}

uint8_t Cmos::Encode(unsigned v) const {
  if (ram_[0x0B] & 0x04) return static_cast<uint8_t>(v);
  return static_cast<uint8_t>((v / 10) << 4 | (v % 10));
}

void Cmos::UpdateClock() {
  int64_t seconds = static_cast<int64_t>(clock_() / 1000000000000ull) + kPowerOnSecond + secondsOffset_;
  int64_t days = kPowerOnDays + seconds / 86400;
  int64_t s = seconds % 86400;
  int year;
  unsigned month, day;
  CivilFromDays(days, year, month, day);
  unsigned hour = static_cast<unsigned>(s / 3600);
  if (!(ram_[0x0B] & 0x02)) {  // 12-hour mode: bit 7 marks p.m.
    bool pm = hour >= 12;
    hour = hour % 12 == 0 ? 12 : hour % 12;
    ram_[0x04] = static_cast<uint8_t>(Encode(hour) | (pm ? 0x80 : 0));
  } else {
    ram_[0x04] = Encode(hour);
  }
  ram_[0x00] = Encode(static_cast<unsigned>(s % 60));
  ram_[0x02] = Encode(static_cast<unsigned>(s / 60 % 60));
  ram_[0x06] = Encode(static_cast<unsigned>((days + 4) % 7 + 1));  // 1970-01-01 was a Thursday; Sunday is 1
  ram_[0x07] = Encode(day);
  ram_[0x08] = Encode(month);
  ram_[0x09] = Encode(static_cast<unsigned>(year % 100));
  ram_[0x32] = Encode(static_cast<unsigned>(year / 100));
}

uint8_t Cmos::In(uint16_t port) {
  if (port != platform::kCmosData) return kOpenBus;  // the index port is write-only
  if (index_ <= 0x09 || index_ == 0x32) UpdateClock();
  uint8_t v = ram_[index_];
  if (index_ == 0x0C) ram_[0x0C] = 0;  // reading clears the interrupt flags
  return v;
}

void Cmos::Out(uint16_t port, uint8_t value) {
  if (port == platform::kCmosIndex) {
    index_ = value & 0x7F;
    nmiMasked_ = (value & 0x80) != 0;
    return;
  }
  if (port != platform::kCmosData) return;
  if (index_ == 0x0C || index_ == 0x0D) return;  // read-only flags
  if (index_ <= 0x09) {
    // Setting the clock: keep the new time running from now on. Only the
    // seconds, minutes and hours are taken; the date stays as it runs.
    UpdateClock();
    auto dec = [&](uint8_t v) {
      return (ram_[0x0B] & 0x04) ? v : static_cast<unsigned>((v >> 4) * 10 + (v & 15));
    };
    unsigned before = dec(ram_[0x00]) + dec(ram_[0x02]) * 60 + dec(ram_[0x04] & 0x7F) * 3600;
    ram_[index_] = value;
    unsigned after = dec(ram_[0x00]) + dec(ram_[0x02]) * 60 + dec(ram_[0x04] & 0x7F) * 3600;
    secondsOffset_ += static_cast<int64_t>(after) - static_cast<int64_t>(before);
    return;
  }
  if (index_ == 0x0A) value = static_cast<uint8_t>((value & 0x7F) | (ram_[0x0A] & 0x80));  // UIP is read-only
  ram_[index_] = value;
}

}  // namespace sim
