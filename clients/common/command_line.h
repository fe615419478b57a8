// The location of the service description as the process received it.
#ifndef OROVELA_CLIENTS_COMMON_COMMAND_LINE_H_
#define OROVELA_CLIENTS_COMMON_COMMAND_LINE_H_

#include <string>

namespace remcalc {

// The text of the command line after the program name, UTF-8, quotes kept.
// On POSIX the arguments `argv[1..]` joined by single blanks (the shell has
// already split them); on Windows the process's own command line text
// (GetCommandLineW), after the program name as Windows reads it and the
// blanks that follow it, unchanged.
std::string programArguments(int argc, char** argv);

}  // namespace remcalc

#endif  // OROVELA_CLIENTS_COMMON_COMMAND_LINE_H_
