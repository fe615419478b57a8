// POSIX names are bytes: the name is used as the host gave it.
#include "open_file.h"

std::FILE* openForAppend(const char* name) { return std::fopen(name, "ab"); }
