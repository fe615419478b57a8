// The sweeptri-points front end's view of its process: its arguments and
// the files they name, in UTF-8 on every platform.
//
// On Windows the arguments come from the process's UTF-16 command line and
// a file is opened by the UTF-16 form of its name, so that a name outside
// the system's code page ("D:\Vermessung\測量\punkte.txt") reaches the file
// it names. Elsewhere arguments and names are the bytes as given.
#ifndef OROVELA_EXTENSIONS_TRIANGULATION_COMMAND_LINE_H_
#define OROVELA_EXTENSIONS_TRIANGULATION_COMMAND_LINE_H_

#include <cstdio>
#include <string>
#include <vector>

namespace sweeptri {

// The arguments after the program name, UTF-8. argc and argv are main's.
std::vector<std::string> programArguments(int argc, char** argv);

// Opens the file with the UTF-8 name, with an fopen mode ("rb", "wb");
// null when it cannot be opened.
std::FILE* openFile(const std::string& name, const char* mode);

}  // namespace sweeptri

#endif  // OROVELA_EXTENSIONS_TRIANGULATION_COMMAND_LINE_H_
