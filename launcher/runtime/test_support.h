// Helpers shared by the runtime's unit tests.

#ifndef OROVELA_LAUNCHER_RUNTIME_TEST_SUPPORT_H_
#define OROVELA_LAUNCHER_RUNTIME_TEST_SUPPORT_H_

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace rt::testing {

// A private directory that becomes the working directory for the test's
// lifetime and is removed afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    do {
      path_ = base / ("rt-test-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchDir() {
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_, previous_;
};

inline std::string readBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeBytes(const std::filesystem::path& p, const std::string& b) {
  std::ofstream out(p, std::ios::binary);
  out << b;
}

}  // namespace rt::testing

#endif  // OROVELA_LAUNCHER_RUNTIME_TEST_SUPPORT_H_
