// mat_resave IN OUT: loads every variable of the MAT-file IN with the
// runtime's load and saves them all into OUT with its save, so that another
// reader can compare what the runtime holds with what the file holds.
//
// Exit status: 0 when saved; 3 when the runtime refuses IN (its message on
// stderr); 1 when the save fails; 2 for a wrong command line.

#include <cstdio>
#include <string>

#include "runtime.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mat_resave IN OUT\n");
    return 2;
  }
  rt::Variables vars;
  try {
    vars = rt::load(argv[1], {});
  } catch (const rt::RuntimeError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 3;
  }
  try {
    rt::save(argv[2], vars);
  } catch (const rt::RuntimeError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
