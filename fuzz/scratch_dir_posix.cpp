/*
 * Keeps the files of a fuzz run in one directory, which the first call that needs a path creates
 * and later calls reuse. Writing under a name truncates the file already there, so repeated runs
 * do not pile up files.
 */
#include "scratch_dir.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "fuzz_check.h"

namespace fuzzing {
namespace {

std::filesystem::path makeDir() {
  std::error_code error;
  const char* chosen = std::getenv("OROVELA_FUZZ_SCRATCH");
  std::filesystem::path base = chosen != nullptr ? chosen : "/dev/shm";
  if (!std::filesystem::is_directory(base, error)) {
    base = std::filesystem::temp_directory_path(error);
  }
  std::string pattern = (base / "orovela-fuzz-XXXXXX").string();
  // mkdtemp replaces the X's in pattern's own buffer, so pattern names the directory only after
  // this call.
  FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr, "cannot make %s",
             pattern.c_str());
  return pattern;
}

const std::filesystem::path* made = nullptr;

void removeDir() {
  std::error_code error;
  if (made != nullptr) std::filesystem::remove_all(*made, error);
}

}  // namespace

const std::filesystem::path& scratchDir() {
  static const std::filesystem::path dir = makeDir();
  if (made == nullptr) {
    made = &dir;
    // Exit handlers run in reverse order of registration; registered after dir is constructed,
    // removeDir runs before dir is destroyed.
    std::atexit(removeDir);
  }
  return dir;
}

std::filesystem::path writeScratchFile(std::string_view name,
                                       const std::uint8_t* bytes,
                                       std::size_t size) {
  const std::filesystem::path path = scratchDir() / name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(file != nullptr, "cannot write %s", path.c_str());
  // Empty input skips fwrite, so bytes may be null then.
  const bool written =
      size == 0 || std::fwrite(bytes, 1, size, file) == size;
  // fclose runs first, closing the file even after a short write; buffered bytes may fail only
  // here.
  FUZZ_CHECK(std::fclose(file) == 0 && written, "cannot write %s",
             path.c_str());
  return path;
}

std::filesystem::path freshScratchPath(std::string_view name) {
  std::filesystem::path path = scratchDir() / name;
  std::error_code error;
  std::filesystem::remove(path, error);
  return path;
}

std::string readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)),
                     std::istreambuf_iterator<char>());
}

}  // namespace fuzzing
