/*
 * Passes argc and argv unchanged to commandLineText, which forms the result.
 */
#include "common/command_line.h"

#include "common/run_client.h"

namespace remcalc {

std::string programArguments(int argc, char** argv) {
  return commandLineText(argc, argv);
}

}  // namespace remcalc
