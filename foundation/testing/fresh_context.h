#pragma once
// A fresh process state for one test: the context is thrown away and the global records are
// allocated as by the start-up step "Alloc"; at the end the context goes again, so no test sees
// what another left behind. Hold one as a member of a fixture or as a local.
#include <cstdio>
#include <cstdlib>

#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"

namespace kv::testing {

class FreshContext {
 public:
  FreshContext() {
    ResetContext();
    if (!AllocSystemVariables()) {
      std::fputs("FreshContext: the global records cannot be allocated\n", stderr);
      std::abort();
    }
  }
  ~FreshContext() { ResetContext(); }
  FreshContext(const FreshContext&) = delete;
  FreshContext& operator=(const FreshContext&) = delete;
};

}  // namespace kv::testing
