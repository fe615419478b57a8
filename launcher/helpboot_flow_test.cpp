// The help-location flow on an in-memory host: what it reads, asks, runs
// and writes for each answer, each kind of TEMPORAL and each state of the
// settings files, and in which order. No window, file or X server.
#include "helpboot_flow.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace helpboot {
namespace {

using rt::Value;

// Stands in for two failures: a TEMPORAL that cannot be opened and a script that cannot be
// created. The fake throws this same constant, so the tests show that runFlow passes a host's
// message on unchanged.
const char* const kInvalidFid =
    "Invalid file identifier.  Use fopen to generate a valid file identifier.";

// A settings file: its variables, or the runtime's message for one that
// cannot be read.
using SettingsFile = std::variant<rt::Variables, std::string>;

// Scripted FlowHost. A test sets the input fields, calls run() once, then reads what was recorded.
// Events pile up and cwd moves during a run, so each run needs a fresh object.
class FakeHost : public FlowHost {
 public:
  // TEMPORAL's lines; nullopt when there is no TEMPORAL.
  std::optional<std::vector<std::string>> temporal =
      std::vector<std::string>{"D:\\", "\"C:\\Apps\\Orovela\"", "http://ayuda.example/"};
  Value answer = Value("Disco");
  // Three levels below the installation directory, so that the three cd("..") of the disk choice
  // end in C:\Apps\Orovela.
  std::string cwd = "C:\\Apps\\Orovela\\lib\\bin\\win32";
  // Keyed by the name without ".mat". A name that is absent is a missing file.
  std::map<std::string, SettingsFile> settings;
  bool scriptCreatable = true;

  // What happened, in order.
  std::vector<std::string> events;
  // Kept apart from `settings`, so a save never changes what a later load returns. The map sorts
  // its keys, so EN comes before ES whatever the order of saving.
  std::map<std::string, rt::Variables> saved;
  // Stays empty until a script write succeeds, which the tests use as the sign that no script was
  // made.
  std::string scriptPath;
  std::vector<FormattedWrite> scriptWrites;
  std::vector<Value> dialogInputs;

  double createIconWindow() override {
    events.push_back("icon window");
    return 1;
  }
  // The handle is ignored, so the tests check when the window is deleted, not which one.
  void deleteWindow(double) override { events.push_back("delete window"); }
  std::vector<Value> readTemporal() override {
    events.push_back("read TEMPORAL");
    if (!temporal) throw rt::RuntimeError(kInvalidFid);
    std::vector<Value> lines;
    // There must be three values even for a short file, because runFlow takes lines.at(0) to
    // lines.at(2) before it checks their kinds. Two lines give two texts and then -1.
    for (std::size_t i = 0; i < 3; ++i)
      lines.push_back(i < temporal->size() ? Value((*temporal)[i]) : Value(-1.0));
    return lines;
  }
  Value ask(const std::vector<Value>& inputs) override {
    events.push_back("ask");
    dialogInputs = inputs;
    return answer;
  }
  // Leaves no event, so the expected event lists do not show when the directory was read.
  std::string pwd() override { return cwd; }
  void cd(const std::string& dir) override {
    events.push_back("cd " + dir);
    // ".." cuts at the last backslash: C:\Apps\Orovela\lib\bin\win32 becomes
    // C:\Apps\Orovela\lib\bin. Any other `dir` replaces the whole path, so it has to be absolute.
    cwd = dir == ".." ? cwd.substr(0, cwd.rfind('\\')) : dir;
  }
  void runInstaller(const std::string& path) override {
    // The working directory goes into the event, so a test can tell that the steps up came before
    // the installer was started.
    events.push_back("installer " + path + " in " + cwd);
  }
  rt::Variables load(const std::string& name,
                     const std::vector<std::string>& names) override {
    events.push_back("load " + name);
    auto it = settings.find(name);
    if (it == settings.end())
      throw rt::RuntimeError("Unable to read file " + name + ".mat: No such file or directory.");
    // The text alternative of SettingsFile is the reason the file cannot be read; it ends up after
    // the file's name in the message.
    if (const auto* reason = std::get_if<std::string>(&it->second))
      throw rt::RuntimeError("Unable to read file " + name + ".mat: " + *reason);
    rt::Variables taken;
    // The outer loop runs over the file, not over `names`, to keep the file's order as FlowHost
    // requires. Variables outside `names`, such as "otra", are dropped here.
    for (const auto& [var, value] : std::get<rt::Variables>(it->second)) {
      for (const std::string& n : names)
        if (n == var) taken.emplace_back(var, value);
    }
    return taken;
  }
  void save(const std::string& name, const rt::Variables& variables) override {
    events.push_back("save " + name + " in " + cwd);
    saved[name] = variables;
  }
  void writeTextFile(const std::string& path,
                     const std::vector<FormattedWrite>& writes) override {
    events.push_back("script " + path);
    // Thrown before the path is stored, so a failed write leaves scriptPath empty while its event
    // is still listed.
    if (!scriptCreatable) throw rt::RuntimeError(kInvalidFid);
    scriptPath = path;
    scriptWrites = writes;
  }

  // The error that ended the run, or "" when it ran to its end.
  std::string run() {
    // Only rt::RuntimeError counts as the flow's way of ending early. Another exception leaves
    // run() and fails the test.
    try {
      runFlow(*this);
    } catch (const rt::RuntimeError& e) {
      return e.what();
    }
    return "";
  }
  bool asked() const {
    for (const auto& e : events)
      if (e == "ask") return true;
    return false;
  }
};

// Fields are set in the order given; the expected field lists of the Settings cases depend on that
// order.
Value textos(std::vector<std::pair<std::string, Value>> fields) {
  Value s = Value::structure();
  for (auto& [name, value] : fields) s.setField(name, value);
  return s;
}

// Settings files as the host ships them: TEXTOS with a field of its own.
void hostSettings(FakeHost& host) {
  // HelpHome starts empty so that a run has to replace it, Titulo has to survive, and "otra" is
  // not a working name and so must not reach the saved file.
  host.settings["ES"] = rt::Variables{
      {"TEXTOS", textos({{"Titulo", Value("Orovela")}, {"HelpHome", Value("")}})},
      {"otra", Value(1.0)}};
  host.settings["EN"] = rt::Variables{
      {"TEXTOS", textos({{"Titulo", Value("Orovela EN")}, {"HelpHome", Value("")}})}};
}

// TEXTOS as saved into `name`, or an empty structure when it was not.
Value savedTextos(const FakeHost& host, const std::string& name) {
  // The save must hold TEXTOS and nothing else. An extra variable is treated like a missing save,
  // so the comparisons on the result also catch stray variables.
  auto it = host.saved.find(name);
  if (it == host.saved.end() || it->second.size() != 1 || it->second[0].first != "TEXTOS")
    return Value();
  return it->second[0].second;
}

std::vector<std::string> fieldNames(const Value& s) {
  std::vector<std::string> names;
  if (!s.isStruct()) return names;
  for (const auto& [name, value] : s.fields()) names.push_back(name);
  return names;
}

TEST(Flow, DiskChoiceStepsInOrder) {
  FakeHost host;
  hostSettings(host);
  ASSERT_EQ(host.run(), "");
  const std::string work = "C:\\Apps\\Orovela\\lib\\bin\\win32";
  // The order matters: the installer runs before the return to the working directory, the settings
  // files are loaded after it, and ES is saved before EN is loaded.
  EXPECT_EQ(host.events, (std::vector<std::string>{
                             "icon window", "read TEMPORAL", "ask", "delete window",
                             "cd ..", "cd ..", "cd ..",
                             "installer D:\\ES\\ayuda.exe in C:\\Apps\\Orovela",
                             "cd " + work, "load ES", "save ES in " + work, "load EN",
                             "save EN in " + work, "script C:\\Apps\\Orovela\\orovela.bat"}));
  ASSERT_EQ(host.dialogInputs.size(), 6u);
  EXPECT_EQ(host.dialogInputs[1], Value("Ayuda en l\xc3\xadnea"));
  EXPECT_EQ(host.dialogInputs[2], Value("Disco"));
  EXPECT_EQ(host.dialogInputs[3], Value("CD-ROM"));
  EXPECT_EQ(host.dialogInputs[4], Value("Internet"));
  // The default repeats the first button's label exactly, because questdlgBrenta finds the default
  // button by comparing texts.
  EXPECT_EQ(host.dialogInputs[5], Value("Disco"));
  ASSERT_EQ(host.scriptWrites.size(), 4u);
  // The formats are compared before expansion: the line end is still a backslash and an n, which
  // the runtime's formatted write turns into a line end.
  EXPECT_EQ(host.scriptWrites[0].format, "@echo off\\n");
  EXPECT_EQ(host.scriptWrites[1].format, "%s\\n");
  // Characters 2 to 3 of the quoted second line, which skips the opening quote and leaves the
  // drive.
  EXPECT_EQ(host.scriptWrites[1].values, std::vector<Value>{Value("C:")});
  EXPECT_EQ(host.scriptWrites[2].format, "cd %s\\\\lib\\\\bin\\\\win32\"\\n");
  // Characters 1 to 16 of the 17 in the quoted directory: the opening quote stays and the closing
  // one is dropped. The format supplies the closing quote after win32, so the quotes enclose the
  // whole path.
  EXPECT_EQ(host.scriptWrites[2].values, std::vector<Value>{Value("\"C:\\Apps\\Orovela")});
  EXPECT_EQ(host.scriptWrites[3].format, "..\\\\..\\\\..\\\\orovela.exe\\n");
}

struct AnswerCase {
  const char* name;
  Value answer;
  std::string helpHome;  // in ES.mat; EN.mat has it in double quotes
  bool installer;
};

class Answers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Answers, RecordTheChosenLocation) {
  const AnswerCase& c = GetParam();
  FakeHost host;
  hostSettings(host);
  host.answer = c.answer;
  ASSERT_EQ(host.run(), "");
  const std::string work = "C:\\Apps\\Orovela\\lib\\bin\\win32";
  // Holds for the disk choice too, since the flow returns to the directory it read before stepping
  // up.
  EXPECT_EQ(host.cwd, work);
  const Value es = savedTextos(host, "ES");
  const Value en = savedTextos(host, "EN");
  // For "Disco" the quotes around TEMPORAL's second line are gone here; EN.mat then gets a pair of
  // its own around the same text.
  EXPECT_EQ(es.field("HelpHome"), Value(c.helpHome));
  EXPECT_EQ(en.field("HelpHome"), Value("\"" + c.helpHome + "\""));
  EXPECT_EQ(es.field("directorioPorDefecto"), Value(work));
  EXPECT_EQ(en.field("directorioPorDefecto"), Value(work));
  // The host's own fields pass through; the file's other variables go.
  EXPECT_EQ(es.field("Titulo"), Value("Orovela"));
  EXPECT_EQ(en.field("Titulo"), Value("Orovela EN"));
  bool ran = false;
  // rfind with position 0 matches only at the start, so this is a prefix test.
  for (const auto& e : host.events) ran = ran || e.rfind("installer ", 0) == 0;
  EXPECT_EQ(ran, c.installer);
  // The script goes to the directory of TEMPORAL's second line for each of the three answers, not
  // to the chosen help location.
  EXPECT_EQ(host.scriptPath, "C:\\Apps\\Orovela\\orovela.bat");
}

INSTANTIATE_TEST_SUITE_P(
    Flow, Answers,
    ::testing::Values(AnswerCase{"Disco", Value("Disco"), "C:\\Apps\\Orovela", true},
                      AnswerCase{"CDROM", Value("CD-ROM"), "D:\\", false},
                      AnswerCase{"Internet", Value("Internet"), "http://ayuda.example/",
                                 false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Flow, NoChoiceLeavesTheHostsFilesAlone) {
  // The window closed (empty answer), or an answer that is no label.
  for (const Value& answer : {Value(""), Value("disco"), Value("Disco "), Value(2.0)}) {
    SCOPED_TRACE(rt::describe(answer));
    FakeHost host;
    hostSettings(host);
    host.answer = answer;
    // Labels are matched exactly, without trimming or ignoring case, and a number counts as no
    // choice. The error comes after ES.mat is loaded, because that file could supply jelppath, but
    // before the first save.
    EXPECT_EQ(host.run(), "Undefined function or variable 'jelppath'.");
    EXPECT_TRUE(host.saved.empty());
    EXPECT_EQ(host.scriptPath, "");
    EXPECT_EQ(host.cwd, "C:\\Apps\\Orovela\\lib\\bin\\win32");
  }
}

struct TemporalCase {
  const char* name;
  // nullopt is no TEMPORAL at all, while an empty vector is a file without lines; the two end in
  // different errors.
  std::optional<std::vector<std::string>> lines;
  std::string error;      // "" when the run succeeds
  bool asked;
  std::string helpHome;   // ES.mat's after the Internet choice
  std::string scriptPath;
};

class Temporal : public ::testing::TestWithParam<TemporalCase> {};

TEST_P(Temporal, ReadsThreeLines) {
  const TemporalCase& c = GetParam();
  FakeHost host;
  hostSettings(host);
  host.temporal = c.lines;
  // This choice puts the third line into HelpHome while the second still decides the script's
  // path, so one run shows the trimming of both.
  host.answer = Value("Internet");
  EXPECT_EQ(host.run(), c.error);
  EXPECT_EQ(host.asked(), c.asked);
  if (c.error.empty()) {
    EXPECT_EQ(savedTextos(host, "ES").field("HelpHome"), Value(c.helpHome));
    // Trimming has to come before the closing quote is cut off by position. With the tab and
    // carriage return left on "C:\Mis Apps", the cut would remove only the carriage return and
    // keep the quote in the path.
    EXPECT_EQ(host.scriptPath, c.scriptPath);
  } else {
    EXPECT_TRUE(host.saved.empty());
    EXPECT_EQ(host.scriptPath, "");
  }
}

// Built from a count and a character, because a literal "\0" would convert to an empty string.
const std::string kNul(1, '\0');

INSTANTIATE_TEST_SUITE_P(
    Flow, Temporal,
    ::testing::Values(
        // Trailing blanks, tabs, zero characters and the CR of a CR LF
        // line go; leading and inner blanks stay.
        TemporalCase{"TrailingWhiteSpace",
                     std::vector<std::string>{"D:\\ \r", "\"C:\\Mis Apps\"\t\r",
                                              "  http://a b/ \t\v\f" + kNul + "\r"},
                     "", true, "  http://a b/", "C:\\Mis Apps\\orovela.bat"},
        TemporalCase{"Missing", std::nullopt, kInvalidFid, false, "", ""},
        // Fewer than three lines end the run before the question.
        TemporalCase{"Empty", std::vector<std::string>{},
                     "TEMPORAL must hold three lines: line 1 (the CD-ROM location) is missing.",
                     false, "", ""},
        TemporalCase{"TwoLines", std::vector<std::string>{"D:\\", "\"C:\\Apps\""},
                     "TEMPORAL must hold three lines: line 3 (the address of the help on "
                     "the Internet) is missing.",
                     false, "", ""},
        // An empty line is a line: it records an empty location.
        TemporalCase{"EmptyThirdLine", std::vector<std::string>{"D:\\", "\"C:\\Apps\"", ""},
                     "", true, "", "C:\\Apps\\orovela.bat"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SettingsCase {
  const char* name;
  std::optional<SettingsFile> es, en;  // nullopt: the file is missing
  std::string error;                   // "" when the run succeeds
  // In the map's sorted order, so a full run is {"EN", "ES"}. {"ES"} alone means the run ended
  // between the two saves.
  std::vector<std::string> savedFiles;
  // Left empty, the fields are not compared.
  std::vector<std::string> enFields;   // TEXTOS's fields saved into EN.mat
};

class Settings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(Settings, LoadAndSave) {
  const SettingsCase& c = GetParam();
  FakeHost host;
  host.answer = Value("CD-ROM");
  // A nullopt leaves the name out of the map, which the fake's load reports as a missing file.
  if (c.es) host.settings["ES"] = *c.es;
  if (c.en) host.settings["EN"] = *c.en;
  EXPECT_EQ(host.run(), c.error);
  std::vector<std::string> files;
  for (const auto& [name, vars] : host.saved) files.push_back(name);
  EXPECT_EQ(files, c.savedFiles);
  // The script is the last step, so it exists exactly when no error is expected.
  EXPECT_EQ(host.scriptPath.empty(), !c.error.empty());
  if (!c.enFields.empty()) {
    EXPECT_EQ(fieldNames(savedTextos(host, "EN")), c.enFields);
  }
}

// The two files name their title field differently, Titulo and Title, so the fields saved into
// EN.mat show which file's structure they came from. Neither has HelpHome, so the run has to add
// it.
const rt::Variables kShipped{{"TEXTOS", textos({{"Titulo", Value("Orovela")}})}};
const rt::Variables kShippedEn{{"TEXTOS", textos({{"Title", Value("Orovela")}})}};

INSTANTIATE_TEST_SUITE_P(
    Flow, Settings,
    ::testing::Values(
        SettingsCase{"Shipped", kShipped, kShippedEn, "", {"EN", "ES"},
                     {"Title", "HelpHome", "directorioPorDefecto"}},
        SettingsCase{"EsMissing", std::nullopt, kShippedEn,
                     "Unable to read file ES.mat: No such file or directory.", {}, {}},
        SettingsCase{"EsDamaged", std::string("the file is empty."), kShippedEn,
                     "Unable to read file ES.mat: the file is empty.", {}, {}},
        SettingsCase{"EnMissing", kShipped, std::nullopt,
                     "Unable to read file EN.mat: No such file or directory.", {"ES"}, {}},
        SettingsCase{"EnDamaged", kShipped, std::string("cut short."),
                     "Unable to read file EN.mat: cut short.", {"ES"}, {}},
        // EN.mat without TEXTOS: ES.mat's structure goes on into EN.mat.
        SettingsCase{"EnWithoutTextos", kShipped, rt::Variables{{"otra", Value(1.0)}}, "",
                     {"EN", "ES"}, {"Titulo", "HelpHome", "directorioPorDefecto"}},
        // ES.mat without TEXTOS: one is made with the two fields.
        SettingsCase{"EsWithoutTextos", rt::Variables{{"otra", Value(1.0)}}, kShippedEn, "",
                     {"EN", "ES"}, {"Title", "HelpHome", "directorioPorDefecto"}},
        SettingsCase{"TextosNotAStructure", rt::Variables{{"TEXTOS", Value(3.0)}}, kShippedEn,
                     "TEXTOS read from ES.mat is not a structure.", {}, {}},
        // A working value stored in a settings file replaces it.
        SettingsCase{"HelpLocationInEs",
                     rt::Variables{kShipped[0], {"jelppath", Value(5.0)}}, kShippedEn,
                     "The help location (jelppath) read from ES.mat is not a text.", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Flow, WorkingDirectoryStoredInEsReplacesTheOneRead) {
  FakeHost host;
  hostSettings(host);
  // pepe is one of the names the flow loads, so the stored text replaces the directory read by
  // pwd. hostSettings must have run first, since std::get throws if the entry holds a reason
  // instead of variables.
  std::get<rt::Variables>(host.settings["ES"]).emplace_back("pepe", Value("D:\\otro"));
  host.answer = Value("Internet");
  ASSERT_EQ(host.run(), "");
  EXPECT_EQ(savedTextos(host, "ES").field("directorioPorDefecto"), Value("D:\\otro"));
  // EN.mat has no pepe of its own: the value loaded from ES.mat is still in the workspace when
  // EN's fields are set.
  EXPECT_EQ(savedTextos(host, "EN").field("directorioPorDefecto"), Value("D:\\otro"));
}

TEST(Flow, ScriptThatCannotBeCreatedEndsTheRunAfterBothSettings) {
  FakeHost host;
  hostSettings(host);
  host.answer = Value("Internet");
  host.scriptCreatable = false;
  EXPECT_EQ(host.run(), kInvalidFid);
  // Nothing is rolled back: both settings files keep the new location although the script was not
  // written.
  EXPECT_EQ(host.saved.size(), 2u);
}

}  // namespace
}  // namespace helpboot
