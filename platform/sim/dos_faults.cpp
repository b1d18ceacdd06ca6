/*
 * Holds a list of armed faults and decides, call by call, which of them strike. The arming methods
 * each queue one fault with a countdown, and Decide counts it down on matching calls and removes
 * it when due. One-off faults shape that single decision, while memory and disk faults change
 * state that lasts until Clear.
 */
#include "platform/sim/dos_faults.h"

#include <algorithm>

#include "platform/sim/guesses.h"

namespace sim {

DosFaultPlan::DosFaultPlan() { Clear(); }

void DosFaultPlan::Arm(Fault f) {
  // A count of 0 acts as 1; otherwise the decrement in Decide would wrap and the fault would
  // hardly ever come due.
  f.countdown = std::max(f.countdown, 1u);
  armed_.push_back(f);
}

void DosFaultPlan::FailCall(DosCall call, unsigned nth, uint16_t error) {
  Arm({Kind::kFail, call, nth, error});
}

void DosFaultPlan::CriticalError(DosCall call, unsigned nth, uint8_t code, uint8_t allowed, unsigned tries) {
  // At least one try, because 0 tries marks an error that no retry cures.
  Arm({Kind::kCritical, call, nth, 0, code, static_cast<uint8_t>(allowed & kCritAllAllowed), std::max(tries, 1u)});
}

void DosFaultPlan::CtrlBreak(DosCall call, unsigned nth) { Arm({Kind::kBreak, call, nth}); }

void DosFaultPlan::LowMemory(unsigned nth, uint16_t paragraphs) {
  Arm({Kind::kMemory, DosCall::kLargestBlock, nth, paragraphs});
}

void DosFaultPlan::WriteProtectedFrom(DosCall call, unsigned nth) { Arm({Kind::kWriteProtect, call, nth}); }

void DosFaultPlan::ReadsFailFrom(DosCall call, unsigned nth, uint8_t code) {
  Arm({Kind::kReadFault, call, nth, 0, code});
}

void DosFaultPlan::KillAt(DosCall call, unsigned nth) { Arm({Kind::kKill, call, nth}); }

void DosFaultPlan::Clear() {
  armed_.clear();
  writeProtected_ = readsFail_ = false;
  freeBytes_ = guess::kDosFreeBytes;
  largestBlock_ = guess::kDosLargestBlock;
}

// Counts the call for every fault aimed at it. A power cut ends everything;
// a break comes before the call; then the first failure that is due decides
// it, and without one a disk gone bad from an earlier call on.
DosFaultPlan::Decision DosFaultPlan::Decide(DosCall call, bool writes) {
  std::vector<Fault> due;
  for (auto it = armed_.begin(); it != armed_.end();) {
    bool once = it->kind == Kind::kFail || it->kind == Kind::kCritical || it->kind == Kind::kBreak;
    // One-off faults aimed at any call pass over largest-block queries without counting them.
    bool aimed = it->call == call || (it->call == DosCall::kAny && !(once && call == DosCall::kLargestBlock));
    // With nth 3 the countdown goes 2, 1, 0, so the third matching call is hit.
    if (aimed && --it->countdown == 0) {
      due.push_back(*it);
      it = armed_.erase(it);
    } else {
      ++it;
    }
  }
  Decision d;
  // Lasting state is set before failures are chosen, so a disk that goes bad on this call already
  // affects it.
  for (const Fault& f : due) {
    switch (f.kind) {
      case Kind::kKill: return Decision{.killed = true};
      case Kind::kBreak: d.ctrlBreak = true; break;
      case Kind::kMemory: largestBlock_ = f.value; break;
      case Kind::kWriteProtect: writeProtected_ = true; break;
      case Kind::kReadFault:
        readsFail_ = true;
        readFault_ = f.code;
        break;
      default: break;
    }
  }
  // The fault armed first wins; another failure due on the same call is already off the list and
  // is lost. A break found above stays in the decision.
  for (const Fault& f : due) {
    if (f.kind == Kind::kFail) {
      d.kind = Decision::Kind::kFail;
      d.error = f.value;
      return d;
    }
    if (f.kind == Kind::kCritical) {
      d.kind = Decision::Kind::kCritical;
      d.code = f.code;
      d.allowed = f.allowed;
      d.tries = f.tries;
      return d;
    }
  }
  // A bad disk stays bad: a retry never helps (tries 0).
  if ((writeProtected_ && writes) || (readsFail_ && call == DosCall::kRead)) {
    d.kind = Decision::Kind::kCritical;
    // Write protection takes precedence when the call writes; otherwise the armed read code
    // applies.
    d.code = writeProtected_ && writes ? uint8_t{kCritWriteProtect} : readFault_;
    d.allowed = kCritAllAllowed;
    d.tries = 0;
  }
  return d;
}

}  // namespace sim
