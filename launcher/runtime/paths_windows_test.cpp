// Paths, the working directory, running the installer and replacing
// settings files on Windows: the host's paths are the system's own, and
// names reach the system as UTF-16.

#include <windows.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "paths.h"
#include "runtime.h"
#include "test_support.h"

namespace rt {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::ScratchDir;

// "Año\Topografía" in UTF-8, as the runtime holds it, and as the system
// names it.
const char kDir[] = "A\xc3\xb1o\\Topograf\xc3\xad" "a";
const wchar_t kWideDir[] = L"A\u00f1o\\Topograf\u00eda";

TEST(Paths, HostPathsAreTheSystemsOwn) {
  EXPECT_EQ(nativePath("C:\\Apps\\Orovela\\ES\\ayuda.exe"),
            "C:\\Apps\\Orovela\\ES\\ayuda.exe");
  EXPECT_EQ(nativePath("\\\\server\\share\\x"), "\\\\server\\share\\x");
}

TEST(Paths, NonAsciiNamesOpenTheirFiles) {
  ScratchDir dir;
  fs::create_directories(dir.path() / kWideDir);
  double f = fopen(std::string(kDir) + "\\nota.txt", "w");
  ASSERT_GE(f, 3);
  fprintf(f, "C:\\\\x");
  fclose(f);
  EXPECT_EQ(readBytes(dir.path() / kWideDir / L"nota.txt"), "C:\\x");
  // A byte of the 8-bit code page, as TEMPORAL holds it, is its character.
  fs::create_directories(dir.path() / L"instalaci\u00f3n");
  f = fopen("instalaci\xf3n\\orovela.bat", "w+t");
  ASSERT_GE(f, 3);
  fclose(f);
  EXPECT_TRUE(fs::exists(dir.path() / L"instalaci\u00f3n" / L"orovela.bat"));
}

TEST(WorkingDirectory, ChangesAndReportsNonAsciiDirectories) {
  ScratchDir dir;
  fs::create_directories(dir.path() / kWideDir);
  const std::string start = pwd();
  cd(kDir);
  const std::string here = pwd();
  EXPECT_EQ(here, start + "\\" + kDir);
  cd("..");
  cd("..");
  EXPECT_EQ(pwd(), start);
  cd(here);
  EXPECT_EQ(pwd(), here);
  EXPECT_THROW(cd("no\\such"), RuntimeError);
}

// Copies the installer stand-in built beside this test to `to`.
void installStub(const fs::path& to) {
  fs::path stub = fs::path(sys::programDirectory().empty()
                               ? std::string(".")
                               : sys::programDirectory()) /
                  "installer_stub.exe";
  fs::create_directories(to.parent_path());
  fs::copy_file(stub, to, fs::copy_options::overwrite_existing);
}

TEST(RunProgram, StartsTheInstallerByItsPathAndWaits) {
  ScratchDir dir;
  // Blanks and non-ASCII characters in the path: the program still gets
  // exactly one word, its own name.
  installStub(dir.path() / L"CD A\u00f1o" / L"ES" / L"ayuda.exe");
  fs::create_directories(dir.path() / L"inst");
  cd("inst");
  const std::string program = "..\\CD A\xc3\xb1o\\ES\\ayuda.exe";
  EXPECT_EQ(runProgram(program), 7);
  EXPECT_EQ(readBytes(dir.path() / L"CD A\u00f1o" / L"ES" / L"ayuda.log"),
            pwd() + "|1|" + program + "\n");
}

TEST(RunProgram, TheTextNamesAProgramAndNeverAddsCommands) {
  ScratchDir dir;
  EXPECT_EQ(runProgram(""), -1);
  EXPECT_EQ(runProgram("ES\\missing.exe"), -1);
  EXPECT_EQ(runProgram("\"ES\\ayuda.exe\""), -1);
  // No command interpreter reads the text, so nothing after '&' runs.
  EXPECT_EQ(runProgram("cmd.exe & echo x > pwned.txt"), -1);
  EXPECT_EQ(runProgram("cmd /c echo x > pwned.txt"), -1);
  EXPECT_FALSE(fs::exists("pwned.txt"));
}

TEST(MatFile, SavesAndReplacesFilesInNonAsciiDirectories) {
  ScratchDir dir;
  fs::create_directories(dir.path() / kWideDir);
  const std::string name = std::string(kDir) + "\\ES";
  for (const char* home : {"D:\\", "C:\\Archivos de programa\\Orovela"}) {
    Value s = Value::structure();
    s.setField("HelpHome", Value(home));
    s.setField("directorioPorDefecto", Value(pwd() + "\\" + kDir));
    save(name, {{"TEXTOS", s}});
    Variables back = load(name, {"TEXTOS"});
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].second, s);
  }
  // Only the file itself is left: the temporary beside it was renamed.
  int entries = 0;
  for (const auto& e : fs::directory_iterator(dir.path() / kWideDir)) {
    EXPECT_EQ(e.path().filename(), fs::path(L"ES.mat"));
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST(MatFile, AMissingFileIsALoadError) {
  ScratchDir dir;
  try {
    load(std::string(kDir) + "\\EN", {});
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_NE(std::string(e.what()).find("EN.mat"), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace rt
