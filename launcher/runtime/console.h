// The program's console.

#ifndef OROVELA_LAUNCHER_RUNTIME_CONSOLE_H_
#define OROVELA_LAUNCHER_RUNTIME_CONSOLE_H_

namespace rt::sys {

// Makes the console show the runtime's UTF-8 messages as the characters
// they are (a path named in an error, for instance). Where a console takes
// bytes as they are, there is nothing to do.
void useUtf8Console();

}  // namespace rt::sys

#endif  // OROVELA_LAUNCHER_RUNTIME_CONSOLE_H_
