// The run under an address-space limit, which only POSIX systems set.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "common/run_client.h"
#include "common/testing/client_testing.h"

namespace remcalc {
namespace {

using testing::crlf;
using testing::FakeRun;
using Lines = std::vector<std::string>;
using enum ArgumentKind;
using enum Direction;

const OperationTable& oneVectorTable() {
  static const OperationTable table{
      .roles = {{"header1", text, in},
                {"header2", text, in},
                {"inVector1", vector, in},
                {"outValue1", real, out}},
      .inputs = {vectorBlock("inVector1")},
      .calls = {{"OP", {}}},
      .results = {numberLine("outValue1")},
  };
  return table;
}

// A vector the file holds but memory cannot: the run must not report a
// result computed without it. Memory is made to run out by a limit on the
// child's address space (which sanitizer builds cannot run under).
TEST(RunClientDeathTest, VectorThatDoesNotFitInMemoryFailsTheCall) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "an address-space limit stops the sanitizer runtime";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::size_t n = 60000000;  // 480 MB of doubles, a 60 MB file
  EXPECT_EXIT(
      {
        FakeRun run;
                std::string temporal = crlf({"h1", "h2", std::to_string(n)});
        temporal.append(n, '\n');
        run.dir.write("TEMPORAL", temporal);
        temporal = std::string();
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        long pages = 0;
        if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
          if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
          std::fclose(f);
        }
        limit.rlim_cur = static_cast<rlim_t>(pages) * 4096 + (200u << 20);
        setrlimit(RLIMIT_AS, &limit);
        Lines lines = run.run(oneVectorTable(), std::nullopt);
        const bool failed =
            lines.size() == 1 &&
            lines[0].starts_with("error interno error interno error interno "
                                 "Not enough memory for the 60000000 values of"
                                 " the vector inVector1 read from TEMPORAL") &&
            run.log->method.empty() && run.dir.exists("end.txt");
        std::fprintf(stderr, "%s\n", lines.empty() ? "" : lines[0].c_str());
        std::exit(failed ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
}  // namespace remcalc
