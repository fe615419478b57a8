// Arguments and file names are bytes; UTF-8 ones pass through unchanged.
#include "command_line.h"

namespace sweeptri {

std::vector<std::string> programArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::FILE* openFile(const std::string& name, const char* mode) {
  return std::fopen(name.c_str(), mode);
}

}  // namespace sweeptri
