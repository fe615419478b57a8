// bytesink on POSIX: a short write made real by a file size limit in a
// child process, and the open-file probe of the fixture.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "bytesink_fixture.h"
#include "mex_host.h"

namespace bytesink_test {
namespace {

std::size_t openDescriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

}  // namespace

// Here a file left open shows as one more descriptor.
OpenFileProbe::OpenFileProbe() : before_(openDescriptors()) {}
void OpenFileProbe::expectClosed(const fs::path&) const {
  EXPECT_EQ(openDescriptors(), before_);
}

namespace {

// POSIX names are bytes: characters no 8-bit code page holds (CJK, three
// bytes each in UTF-8; one outside the BMP, four) name their file too.
TEST_F(BytesinkTest, NamesOutsideEveryCodePageOpenTheFileTheyName) {
  expectEachNameOpensItsFile({
      "\xe6\xb8\xac\xe9\x87\x8f.bin",
      "\xf0\x9f\x98\x80.bin",
  });
}

// The child writes 3000 bytes under a 1024-byte file size limit with SIGXFSZ
// ignored, and sends back the count and the warning through a pipe.
TEST_F(BytesinkTest, ShortWriteReturnsTheBytesWrittenAndWarns) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1024, 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    std::vector<std::uint8_t> values(3000);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = i % 256;
    CallResult result = sink(1, {Array::text(file_), bytes(values)});
    std::string report;
    if (!result.ok()) {
      report = "error " + *result.error;
    } else {
      report = std::to_string(static_cast<long>(result.outputs[0].real()[0]));
      for (const std::string& warning : result.warnings) report += "|" + warning;
    }
    ssize_t sent = write(fds[1], report.data(), report.size());
    _exit(sent == static_cast<ssize_t>(report.size()) ? 0 : 3);
  }
  close(fds[1]);
  std::string report;
  char buf[256];
  for (ssize_t got; (got = read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, got);
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  EXPECT_EQ(report, "1024|" + std::string(std::strerror(EFBIG)));
  std::vector<std::uint8_t> written = fileBytes();
  ASSERT_EQ(written.size(), 1024u);
  for (std::size_t i = 0; i < written.size(); ++i) ASSERT_EQ(written[i], i % 256);
}

}  // namespace
}  // namespace bytesink_test
