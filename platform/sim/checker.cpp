/*
 * Follows the bus as a small state machine: an index write at 22h sets pending_, and the next data
 * access at 23h uses it up and is judged against the interrupt state, MAPEN and the data access
 * before it. Breaches become text entries and never stop the run. The end-of-run check is separate
 * and relies on ccr3Written_, gathered along the way.
 */
#include "platform/sim/checker.h"


#include "platform/sim/cyrix_regs.h"
#include "platform/sim/text.h"

namespace sim {

namespace {
std::string Hex2(int v) { return HexDigits(static_cast<uint32_t>(v & 0xFF), 2); }
std::string Bits4(int v) {
  std::string s;
  for (int b = 3; b >= 0; --b) s += ((v >> b) & 1) ? '1' : '0';
  return s;
}
std::string IndexText(int index) { return "index " + Hex2(index) + "h"; }
}  // namespace

void ProtocolChecker::Record(std::string entry) {
  // The closing entry makes the size kMaxEntries + 1, so neither branch matches after that and
  // later entries are dropped.
  if (entries_.size() < kMaxEntries)
    entries_.push_back(std::move(entry));
  else if (entries_.size() == kMaxEntries)
    entries_.push_back("more than " + std::to_string(kMaxEntries) + " entries: the rest are left out");
}

void ProtocolChecker::StartRun() {
  pending_ = -1;
  // The default index -1 equals no real index, so the first write of a run is not compared with a
  // read from an earlier one.
  last_ = LastData{};
  ccr3Written_ = false;
}

void ProtocolChecker::OnInterruptFlag(bool enabled) {
  if (!enabled) return;
  ++bracket_;
  // Remembers an enable even if interrupts are masked again before the data access, when the flag
  // carried by both accesses would look fine.
  if (pending_ >= 0) ifBetween_ = true;
}

void ProtocolChecker::OnAccess(const Access& a) {
  if (a.kind != AccessKind::In && a.kind != AccessKind::Out) return;
  bool out = a.kind == AccessKind::Out;
  if (a.port == cfg::kIndexPort && out) {
    pending_ = static_cast<uint8_t>(a.value);
    pendingWithIf_ = a.interrupts;
    ifBetween_ = false;
    otherPort_ = false;
    return;
  }
  if (a.port != cfg::kDataPort) {
    // A read of 22h also lands here, since only a write there sets an index. otherPort_ limits
    // this to one entry per index write.
    if (pending_ >= 0 && !otherPort_) {
      Record(IndexText(pending_) + ": port " + HexDigits(a.port, 2) + "h accessed between 22h and 23h");
      otherPort_ = true;
    }
    return;
  }
  const char* what = out ? "write" : "read";
  if (pending_ < 0) {
    std::string e = std::string("port 23h ") + what + " without its own index write at 22h";
    if (lastUsed_ >= 0) e += " (last index " + Hex2(lastUsed_) + "h)";
    Record(e);
    return;
  }
  int index = pending_;
  // One index write serves one data access, so a second access at 23h finds nothing pending and is
  // reported above.
  pending_ = -1;
  lastUsed_ = index;

  const char* interrupts = nullptr;
  if (pendingWithIf_ && a.interrupts)
    interrupts = ": 22h/23h pair made with interrupts enabled";
  else if (pendingWithIf_)
    interrupts = ": index written to 22h with interrupts enabled";
  else if (a.interrupts)
    interrupts = ": data access at 23h with interrupts enabled";
  else if (ifBetween_)
    interrupts = ": interrupts enabled and disabled again between 22h and 23h";
  if (interrupts) Record(IndexText(index) + interrupts);

  // The observer runs before the device, so Mapen() is still the state from before this access,
  // even when the access itself changes it.
  if (regs_ && regs_->NeedsMapen(static_cast<uint8_t>(index)) && regs_->Mapen() != cfg::kMapenOpen)
    Record(IndexText(index) + " " + what + " while MAPEN is " + Bits4(regs_->Mapen()) + " (needs 0001)");

  // A write whose value is the last read one with bits set or cleared, read
  // in an earlier bracket: an interrupt in between could have changed the
  // register, and the write would undo that.
  uint8_t value = static_cast<uint8_t>(a.value);
  if (out && last_.index == index && last_.read && last_.bracket != bracket_) {
    uint8_t r = last_.value;
    // Read 10h, written 90h: 90h & 10h is 10h, so bits were only added and the write counts as
    // derived. Written 41h shares no bits with 10h and does not. Zero on either side would pass
    // this test for any partner, so the next condition leaves it out.
    bool derived = (value & r) == r || (value & r) == value;
    if (r != 0 && value != 0 && value != r && derived)
      Record(IndexText(index) + ": read-modify-write split over two brackets (read " + Hex2(r) +
             "h, written " + Hex2(value) + "h)");
  }
  // For a read, a.value is what the device answered; the observer sees the
  // access before that, so the read value is taken from the registers.
  if (!out && regs_) value = regs_->Reachable(static_cast<uint8_t>(index)) ? regs_->Get(static_cast<uint8_t>(index)) : kOpenBus;
  // Writes are stored too, with read false, so a write right after another write is not taken for
  // a read-modify-write.
  last_ = LastData{index, !out, bracket_, value};
  if (out && index == cfg::kCcr3) ccr3Written_ = true;
}

std::string ProtocolChecker::EndOfRunEntry() const {
  // A MAPEN that is open without a CCR3 write in this run is not held against it.
  if (!regs_ || !ccr3Written_ || regs_->Mapen() == 0) return "";
  return "MAPEN left open (" + Bits4(regs_->Mapen()) + ") at the end of the run";
}

void ProtocolChecker::CheckEndOfRun() {
  std::string e = EndOfRunEntry();
  if (!e.empty()) Record(e);
}

}  // namespace sim
