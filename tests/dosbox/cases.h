// The DOS test programs run one case a run, named by their first parameter.
#pragma once

#include "hwlib/out.h"
#include "platform/platform.h"

namespace dostest {

struct Case {
  const char* name;
  void (*run)();
};

inline bool Same(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// Runs the case Arg(1) names; an unknown name ends with exit code 2.
template <unsigned N>
void RunCase(const Case (&cases)[N]) {
  for (const Case& c : cases) {
    if (Same(platform::Arg(1), c.name)) {
      c.run();
      return;
    }
  }
  hwlib::PutLn("unknown case");
  platform::Exit(2);
}

}  // namespace dostest
