// A private directory for targets whose reader takes a path: made once per
// process under $OROVELA_FUZZ_SCRATCH, else /dev/shm (memory, so writing
// an input per run costs no disk traffic), else the system's temporary
// directory; removed when the process exits normally (a crash leaves it).
#ifndef OROVELA_FUZZ_SCRATCH_DIR_H_
#define OROVELA_FUZZ_SCRATCH_DIR_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzzing {

// The directory, made on first use.
const std::filesystem::path& scratchDir();

// Writes `bytes` to scratchDir() / name, replacing what was there, and
// returns the path.
std::filesystem::path writeScratchFile(std::string_view name,
                                       const std::uint8_t* bytes,
                                       std::size_t size);

// scratchDir() / name with no file there, for a target to write.
std::filesystem::path freshScratchPath(std::string_view name);

// The whole of a file (empty when it cannot be read).
std::string readWholeFile(const std::filesystem::path& path);

}  // namespace fuzzing

#endif  // OROVELA_FUZZ_SCRATCH_DIR_H_
