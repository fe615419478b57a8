// questdlg_probe INPUT...
// Shows the question dialog with the command-line words as its inputs,
// called by name through the program's function table as the launcher does,
// and prints the answer on stdout between brackets. With
// PROBE_STRUCT_DEFAULT set, the last word is passed as the `Default` field
// of a structure whose `Interpreter` is "tex".
#include <cstdio>
#include <cstdlib>

#include "helpboot_flow.h"
#include "questdlg_brenta.h"
#include "runtime.h"

int main(int argc, char** argv) {
  rt::FunctionTable table;
  helpboot::registerHelpbootFunctions(table);
  helpboot::setIconFileFallbackDir(HELPBOOT_ICON_DIR);
  table.registerFunction("probe", -1, 0, [](int, const std::vector<rt::Value>& in) {
    // A hidden figure, as the launcher has, so that the dialog finds a
    // current figure to name.
    rt::figure({{"visible", rt::Value("off")}, {"name", rt::Value("probe")}});
    std::vector<rt::Value> args = in;
    if (std::getenv("PROBE_STRUCT_DEFAULT") != nullptr && !args.empty()) {
      rt::Value s = rt::Value::structure();
      s.setField("Interpreter", rt::Value("tex"));
      s.setField("Default", args.back());
      args.back() = s;
    }
    const auto out = rt::callFunction("questdlgBrenta", 1, args);
    const bool text = !out.empty() && out[0].isText();
    std::printf("[%s]\n", text ? out[0].text().c_str() : "");
    std::fflush(stdout);
    return std::vector<rt::Value>{};
  });
  return rt::mainhg(argc, argv, "probe", table);
}
