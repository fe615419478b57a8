// Replacing a file whole: the new contents are written under a temporary
// name beside the file, then put in its place in one step, so the file is
// at every moment either the old one, whole, or the new one, whole.

#ifndef OROVELA_LAUNCHER_RUNTIME_REPLACE_FILE_H_
#define OROVELA_LAUNCHER_RUNTIME_REPLACE_FILE_H_

#include <string>

namespace rt::sys {

// Creates a new, empty file in the directory of `target` (a native path)
// under a name no other file has: the target's name followed by a dot and
// ASCII letters and digits. When the target exists the new file gets its
// permission bits (where the platform has them). Returns the new file's
// name; empty, with the reason in `why`, when it cannot.
std::string createTempBeside(const std::string& target, std::string& why);

// Puts the file `from` in the place of `to`, which may exist: the data of
// `from` are flushed to the disk first, then the name is changed in one
// step. `from` no longer exists afterwards. False, with the reason in `why`,
// when it cannot; both files are then as they were.
bool replaceFile(const std::string& from, const std::string& to,
                 std::string& why);

// Removes a file; does nothing when it cannot.
void removeFile(const std::string& path);

}  // namespace rt::sys

#endif  // OROVELA_LAUNCHER_RUNTIME_REPLACE_FILE_H_
