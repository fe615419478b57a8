// Invariants the fuzz targets assert beyond what the sanitizers catch. A
// failed check prints what broke and aborts, so libFuzzer keeps the input
// as a crash and the replay test of a saved input fails the same way.
#ifndef OROVELA_FUZZ_FUZZ_CHECK_H_
#define OROVELA_FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, ...)                                        \
  do {                                                                    \
    if (!(condition)) {                                                   \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__,         \
                   __LINE__, #condition);                                 \
      std::fprintf(stderr, "  " __VA_ARGS__);                             \
      std::fprintf(stderr, "\n");                                         \
      std::abort();                                                       \
    }                                                                     \
  } while (false)

#endif  // OROVELA_FUZZ_FUZZ_CHECK_H_
