// Running a program and waiting for it.

#ifndef OROVELA_LAUNCHER_RUNTIME_PROCESS_H_
#define OROVELA_LAUNCHER_RUNTIME_PROCESS_H_

#include <string>

namespace rt::sys {

// Starts the program at the native path (relative to the working directory
// unless absolute) with no arguments, in the working directory, with this
// process's environment, and waits for it to end. The
// path is only ever the program's name: no command interpreter sees it and
// no search path is looked through. Returns the program's exit status, or
// -1 when it could not be started or did not end normally.
int runAndWait(const std::string& path);

}  // namespace rt::sys

#endif  // OROVELA_LAUNCHER_RUNTIME_PROCESS_H_
