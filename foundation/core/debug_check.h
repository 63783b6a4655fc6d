#pragma once
// Checks of the program's own bookkeeping (the page ring, the mode stack's accounting, the layer
// list against its count) that hold whatever the input: in a debug build a broken one is reported
// with where it was found and the program stops there, before the damage spreads; a release build
// does not evaluate them. Damaged files never trip them: what comes from a file is checked and
// reported as data.
#include <cstdio>
#include <cstdlib>

#ifndef NDEBUG
#define KV_DEBUG_CHECK(condition, what)                                                              \
  do {                                                                                               \
    if (!(condition)) {                                                                              \
      std::fprintf(stderr, "%s:%d: internal check failed: %s (%s)\n", __FILE__, __LINE__, what, #condition); \
      std::abort();                                                                                  \
    }                                                                                                \
  } while (false)
#define KV_DEBUG_CHECKS_ON 1
#else
#define KV_DEBUG_CHECK(condition, what) \
  do {                                  \
  } while (false)
#define KV_DEBUG_CHECKS_ON 0
#endif
