#include "helpboot_flow.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>

#include "badgewin.h"
#include "flow_host.h"
#include "questdlg_brenta.h"

namespace helpboot {

namespace {

using rt::Value;

const char* const kQuestion =
    "Indique de d\xc3\xb3nde desea acceder la ayuda en l\xc3\xadnea. Si elige la "
    "opci\xc3\xb3n \"Disco\" deber\xc3\xa1 disponer de 10 MB de espacio adicional en "
    "su disco duro; si elige CDROM deber\xc3\xa1 tener el CD de Orovela en su lectora "
    "para poder utilizar la ayuda y si elige Internet deber\xc3\xa1 estar conectado a "
    "la red para acceder a la ayuda en l\xc3\xadnea.";
const char* const kTitle = "Ayuda en l\xc3\xadnea";

// What each line of TEMPORAL holds, for the message when it is missing.
const char* const kLineNames[] = {"the CD-ROM location", "the installation directory",
                                  "the address of the help on the Internet"};

// The names of the program's working values. Loading a settings file takes
// exactly the variables of these names and replaces those values.
const std::vector<std::string> kWorkingNames{
    "ButtonName", "EN", "ES", "TEXTOS", "ans", "c", "cdrom", "disco",
    "f", "fid", "internet", "jelppath", "pepe", "r", "s"};

// The working values; a name that is absent has no value yet. A value
// taken from a settings file remembers that file, so that a complaint
// about it names the file the user has to look at.
class Workspace {
 public:
  explicit Workspace(FlowHost& host) : host_(host) {}

  void set(const std::string& name, Value v) {
    values_[name] = std::move(v);
    origin_.erase(name);
  }
  bool has(const std::string& name) const { return values_.count(name) != 0; }
  const Value& get(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) rt::error("Undefined function or variable '" + name + "'.");
    return it->second;
  }
  // The settings file a value was read from; empty for the program's own.
  std::string origin(const std::string& name) const {
    auto it = origin_.find(name);
    return it == origin_.end() ? std::string() : it->second;
  }
  // A value that later steps use as text.
  const std::string& text(const std::string& name, const char* what) const {
    const Value& v = get(name);
    if (!v.isText()) {
      const std::string from = origin(name);
      if (!from.empty())
        rt::error(std::string("The ") + what + " (" + name + ") read from " + from +
                  " is not a text.");
      rt::error(std::string("The ") + what + " (" + name +
                ") is not a text: TEMPORAL must hold three lines.");
    }
    return v.text();
  }
  void load(const std::string& file) {
    for (auto& [name, value] : host_.load(file, kWorkingNames)) {
      set(name, std::move(value));
      origin_[name] = file + ".mat";
    }
  }

 private:
  FlowHost& host_;
  std::map<std::string, Value> values_;
  std::map<std::string, std::string> origin_;
};

// Sets the launcher's two fields of TEXTOS; creates TEXTOS when there is
// none (or it is empty).
void setSettings(Workspace& ws, const Value& helpHome) {
  Value textos = ws.has("TEXTOS") ? ws.get("TEXTOS") : Value::structure();
  if (textos.kind() == rt::Kind::Empty) textos = Value::structure();
  if (!textos.isStruct()) {
    const std::string from = ws.origin("TEXTOS");
    rt::error(from.empty() ? std::string("TEXTOS is not a structure.")
                           : "TEXTOS read from " + from + " is not a structure.");
  }
  textos.setField("HelpHome", helpHome);
  textos.setField("directorioPorDefecto", ws.get("pepe"));
  ws.set("TEXTOS", std::move(textos));
}

// Characters `from`..`to` (1-based, inclusive) of a text, as the host's
// indexing does it: an empty range is an empty text, an index outside the
// text is an error.
std::string columns(const std::string& s, std::ptrdiff_t from, std::ptrdiff_t to) {
  if (to < from) return "";
  if (from < 1 || to > static_cast<std::ptrdiff_t>(s.size()))
    rt::error("Index exceeds matrix dimensions.");
  return s.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1));
}

}  // namespace

Value trimTrailing(const Value& value) {
  if (!value.isText()) return value;
  const std::string& s = value.text();
  auto kept = [](char ch) {
    return !(ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' ||
             ch == '\r' || ch == '\0');
  };
  auto last = std::find_if(s.rbegin(), s.rend(), kept);
  return Value(std::string(s.begin(), last.base()));
}

void runFlow(FlowHost& host) {
  Workspace ws(host);

  const double f = host.createIconWindow();
  ws.set("f", Value(f));

  const std::vector<Value> lines = host.readTemporal();
  ws.set("cdrom", lines.at(0));
  ws.set("disco", lines.at(1));
  ws.set("internet", lines.at(2));
  // Every later step needs the three lines; a TEMPORAL that lacks one ends
  // the run here, before the user is asked anything.
  for (std::size_t i = 0; i < 3; ++i) {
    if (!lines[i].isText())
      rt::error("TEMPORAL must hold three lines: line " + std::to_string(i + 1) + " (" +
                kLineNames[i] + ") is missing.");
  }

  ws.set("ButtonName",
         host.ask({Value(kQuestion), Value(kTitle), Value("Disco"), Value("CD-ROM"),
                   Value("Internet"), Value("Disco")}));

  host.deleteWindow(f);

  for (const char* name : {"cdrom", "disco", "internet"})
    ws.set(name, trimTrailing(ws.get(name)));

  ws.set("pepe", Value(host.pwd()));

  const Value& buttonName = ws.get("ButtonName");
  const std::string choice = buttonName.isText() ? buttonName.text() : std::string();
  if (choice == "Disco") {
    std::string path = ws.text("disco", "installation directory");
    path.erase(std::remove(path.begin(), path.end(), '"'), path.end());
    ws.set("jelppath", Value(path));
    // Three levels up from lib\bin\win32 is the installation directory.
    for (int i = 0; i < 3; ++i) host.cd("..");
    // The installer runs as a program, never through a command interpreter,
    // so TEMPORAL can choose which installer runs but not add commands.
    host.runInstaller(ws.text("cdrom", "CD-ROM location") + "ES\\ayuda.exe");
  } else if (choice == "CD-ROM") {
    ws.set("jelppath", ws.get("cdrom"));
  } else if (choice == "Internet") {
    ws.set("jelppath", ws.get("internet"));
  }
  // Any other answer (the window was closed) leaves the help location unset:
  // the settings below then fail on it and the host's files stay as they were.

  host.cd(ws.text("pepe", "working directory"));

  ws.load("ES");
  setSettings(ws, Value(ws.text("jelppath", "help location")));
  host.save("ES", {{"TEXTOS", ws.get("TEXTOS")}});

  ws.load("EN");
  setSettings(ws, Value("\"" + ws.text("jelppath", "help location") + "\""));
  host.save("EN", {{"TEXTOS", ws.get("TEXTOS")}});

  const std::string& disco = ws.text("disco", "installation directory");
  const auto end = static_cast<std::ptrdiff_t>(disco.size());
  const std::string script = columns(disco, 2, end - 1) + "\\orovela.bat";
  host.writeTextFile(script,
                     {{R"(@echo off\n)", {}},
                      {R"(%s\n)", {Value(columns(disco, 2, 3))}},
                      {R"(cd %s\\lib\\bin\\win32"\n)", {Value(columns(disco, 1, end - 1))}},
                      {R"(..\\..\\..\\orovela.exe\n)", {}}});
}

std::vector<Value> helpboot(int, const std::vector<Value>&) {
  runFlow(runtimeFlowHost());
  return {};
}

void registerHelpbootFunctions(rt::FunctionTable& table) {
  table.registerFunction("helpboot", 0, 0, helpboot);
  table.registerFunction(kQuestdlgName, 6, 1, questdlgBrenta);
  table.registerFunction("badgewin", -1, -1, badgewin);
}

}  // namespace helpboot
