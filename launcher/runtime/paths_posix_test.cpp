// Paths, the working directory and running programs on POSIX: the host's
// Windows paths have backslashes for separators; what the system reports is
// its own.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "runtime.h"
#include "test_support.h"

namespace rt {
namespace {

using testing::readBytes;
using testing::ScratchDir;
using testing::writeBytes;

TEST(Paths, BackslashesAreSeparatorsWhereverAPathIsUsed) {
  ScratchDir dir;
  std::filesystem::create_directories("C:/Apps/Orovela");
  double f = fopen("C:\\Apps\\Orovela\\note.txt", "w");
  ASSERT_GE(f, 3);
  fprintf(f, "C:\\\\x");  // written text keeps its backslash
  fclose(f);
  EXPECT_EQ(readBytes("C:/Apps/Orovela/note.txt"), "C:\\x");
  std::string start = pwd();
  cd("C:\\Apps\\Orovela");
  EXPECT_EQ(pwd(), (dir.path() / "C:" / "Apps" / "Orovela").string());
  cd("..");
  cd("..");
  cd("..");
  EXPECT_EQ(pwd(), start);
  EXPECT_THROW(cd("no\\such"), RuntimeError);
  EXPECT_EQ(nativePath("D:\\ES\\ayuda.exe"), "D:/ES/ayuda.exe");
}

void writeProgram(const std::filesystem::path& p, const std::string& body) {
  writeBytes(p, "#!/bin/sh\n" + body);
  ::chmod(p.c_str(), 0755);
}

TEST(RunProgram, RunsThePathWaitsAndGivesItsStatus) {
  ScratchDir dir;
  std::filesystem::create_directories("cd/ES");
  writeProgram("cd/ES/ayuda.exe", "sleep 0.2; echo ran > ran.txt; exit 3\n");
  EXPECT_EQ(runProgram("cd\\ES\\ayuda.exe"), 3);
  EXPECT_EQ(readBytes("ran.txt"), "ran\n");  // finished before the return
  EXPECT_EQ(runProgram("cd\\ES\\missing.exe"), -1);
  EXPECT_EQ(runProgram(""), -1);
}

TEST(RunProgram, TheTextNamesAProgramAndNeverAddsCommands) {
  ScratchDir dir;
  // A program whose name holds shell syntax; running it must not run the
  // commands written in its name.
  std::string odd = "x; touch pwned; ES\\ayuda.exe";
  std::filesystem::create_directories("x; touch pwned; ES");
  writeProgram("x; touch pwned; ES/ayuda.exe", "echo ok > ok.txt\n");
  EXPECT_EQ(runProgram(odd), 0);
  EXPECT_TRUE(std::filesystem::exists("ok.txt"));
  EXPECT_FALSE(std::filesystem::exists("pwned"));

  // Without such a program nothing at all runs.
  EXPECT_EQ(runProgram("true; touch pwned2"), -1);
  EXPECT_EQ(runProgram("$(touch pwned3)"), -1);
  EXPECT_EQ(runProgram("`touch pwned4`"), -1);
  for (const char* f : {"pwned2", "pwned3", "pwned4"}) {
    EXPECT_FALSE(std::filesystem::exists(f)) << f;
  }
}

// A directory whose name holds a backslash, beside one that the backslash
// read as a separator would name: the directory the system reported is the
// one returned to, and a file opened there lands there.
TEST(WorkingDirectory, TheReportedDirectoryIsUsedAsItIs) {
  ScratchDir dir;
  std::filesystem::create_directories("a\\b");
  std::filesystem::create_directories("a/b");
  std::filesystem::current_path("a\\b");
  const std::string here = pwd();
  EXPECT_EQ(here, (dir.path() / "a\\b").string());
  cd("..");
  cd(here);
  EXPECT_EQ(pwd(), here);
  double f = fopen("ES.mat", "w");
  ASSERT_GE(f, 3);
  fclose(f);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "a\\b" / "ES.mat"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "a" / "b" / "ES.mat"));
  // Written by the host, the same text is still a Windows path.
  std::filesystem::current_path(dir.path());
  cd("a\\b");
  EXPECT_EQ(pwd(), (dir.path() / "a" / "b").string());
}

}  // namespace
}  // namespace rt
