// The DOS test programs run one case a run, named by their first parameter.
#pragma once

#include "hwlib/out.h"
#include "hwlib/text.h"
#include "platform/platform.h"
#include "runtime/crt.h"
#include "runtime/system.h"

namespace dostest {

struct Case {
  const char* name;
  void (*run)();
};

// Runs the case Arg(1) names; an unknown name ends with exit code 2.
template <unsigned N>
void RunCase(const Case (&cases)[N]) {
  for (const Case& c : cases) {
    if (hwlib::TextEquals(rt::ParamStr(1), c.name)) {
      c.run();
      return;
    }
  }
  hwlib::PutLn("unknown case");
  rt::Halt(2);
}

}  // namespace dostest
