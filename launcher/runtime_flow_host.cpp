/*
 * Implements the FlowHost interface by forwarding to the runtime: windows, dialogs, directories,
 * programs and files each come down to a few rt calls. The class holds no data of its own, so what
 * lasts between calls lives in the runtime, and the handle from createIconWindow() is what
 * deleteWindow() takes back.
 */
#include "flow_host.h"

#include "questdlg_brenta.h"

namespace helpboot {
namespace {

using rt::Value;

class RuntimeFlowHost : public FlowHost {
 public:
  double createIconWindow() override {
    const double f = rt::figure({
        {"numbertitle", Value("off")},
        {"name", Value("name")},
        {"units", Value("pixels")},
        {"visible", Value("off")},
    });
    rt::set(f, "position", Value::row({-200, -200, 100, 100}));
    rt::callFunction("badgewin", 0, {Value("name")});
    return f;
  }

  void deleteWindow(double handle) override { rt::deleteObject(handle); }

  std::vector<Value> readTemporal() override {
    const double fid = rt::fopen("TEMPORAL");
    std::vector<Value> lines;
    // Always three reads, so the result has three entries in file order.
    for (int i = 0; i < 3; ++i) lines.push_back(rt::fgetl(fid));
    rt::fclose(fid);
    return lines;
  }

  Value ask(const std::vector<Value>& dialogInputs) override {
    const std::vector<Value> answer = rt::callFunction(kQuestdlgName, 1, dialogInputs);
    // A dialog that returns nothing counts as an empty text, so the caller gets a Value either
    // way.
    return answer.empty() ? Value("") : answer[0];
  }

  std::string pwd() override { return rt::pwd(); }
  void cd(const std::string& dir) override { rt::cd(dir); }
  void runInstaller(const std::string& path) override { rt::runProgram(path); }

  rt::Variables load(const std::string& name,
                     const std::vector<std::string>& names) override {
    return rt::load(name, names);
  }
  void save(const std::string& name, const rt::Variables& variables) override {
    rt::save(name, variables, "w");
  }

  void writeTextFile(const std::string& path,
                     const std::vector<FormattedWrite>& writes) override {
    const double fid = rt::fopen(path, "w+t");
    for (const FormattedWrite& w : writes) rt::fprintf(fid, w.format, w.values);
    rt::fclose(fid);
  }
};

}  // namespace

FlowHost& runtimeFlowHost() {
  // Built on the first call and shared by every caller after it.
  static RuntimeFlowHost host;
  return host;
}

}  // namespace helpboot
