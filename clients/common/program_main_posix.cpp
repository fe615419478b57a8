/*
 * Passes the arguments and operation to clientMain and returns its result.
 */
#include "common/client_main.h"
#include "common/command_line.h"

int main(int argc, char** argv) {
  return remcalc::clientMain(remcalc::programArguments(argc, argv),
                             remcalc::programOperation());
}
