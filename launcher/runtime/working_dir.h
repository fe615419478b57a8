// The process's working directory, by native paths (see paths.h for how a
// host path becomes one).

#ifndef OROVELA_LAUNCHER_RUNTIME_WORKING_DIR_H_
#define OROVELA_LAUNCHER_RUNTIME_WORKING_DIR_H_

#include <string>

namespace rt::sys {

// Makes the native path the working directory; false when it cannot.
bool changeDirectory(const std::string& path);

// The working directory as the system reports it (UTF-8 on Windows).
// Empty, with the reason in `why`, when the system cannot tell.
std::string currentDirectory(std::string& why);

}  // namespace rt::sys

#endif  // OROVELA_LAUNCHER_RUNTIME_WORKING_DIR_H_
