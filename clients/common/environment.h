// The process's environment, as the platform keeps it: wide-character text
// on Windows (a user profile such as C:\Users\Begoña arrives whole, whatever
// the ANSI code page), the bytes as given on POSIX.
#ifndef OROVELA_CLIENTS_COMMON_ENVIRONMENT_H_
#define OROVELA_CLIENTS_COMMON_ENVIRONMENT_H_

#include <filesystem>

namespace remcalc {

// The value of the environment variable `name` (ASCII) as a path; empty
// when the variable is unset or empty.
std::filesystem::path environmentPath(const char* name);

}  // namespace remcalc

#endif  // OROVELA_CLIENTS_COMMON_ENVIRONMENT_H_
