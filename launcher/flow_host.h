// What the help-location flow touches outside itself: the hidden window
// that carries the application icon, TEMPORAL, the question, the working
// directory, the help installer, the settings files and the start-up
// script. The program runs on runtimeFlowHost() (the runtime of
// launcher/runtime); the flow's tests run on one in memory.
//
// Every failure is reported the runtime's way, by throwing rt::RuntimeError
// with the runtime's message, and ends the run.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "runtime.h"

namespace helpboot {

// One formatted write: a format as the runtime's fprintf takes it (\n a
// line end, \\ a backslash, %s a text) and its values.
struct FormattedWrite {
  std::string format;
  std::vector<rt::Value> values;
};

class FlowHost {
 public:
  virtual ~FlowHost() = default;

  // The hidden 100 x 100 window off the screen titled "name", given the
  // application icon by badgewin; its handle.
  virtual double createIconWindow() = 0;
  virtual void deleteWindow(double handle) = 0;

  // The first three lines of TEMPORAL in the working directory, each
  // without its line feed, or the runtime's end-of-file value (the Real
  // -1) for a line the file does not hold. A TEMPORAL that cannot be
  // opened throws the runtime's "Invalid file identifier" error.
  virtual std::vector<rt::Value> readTemporal() = 0;

  // Shows the question dialog with these inputs (question, title, the
  // buttons, the default) and returns its answer: a button's label, or an
  // empty text when the window was closed.
  virtual rt::Value ask(const std::vector<rt::Value>& dialogInputs) = 0;

  virtual std::string pwd() = 0;
  virtual void cd(const std::string& dir) = 0;

  // Runs the help installer at `path` and waits for it; its status is not
  // examined.
  virtual void runInstaller(const std::string& path) = 0;

  // The variables of settings file `name` (".mat" added) whose names are in
  // `names`, in the file's order; saving writes exactly `variables`,
  // replacing the file.
  virtual rt::Variables load(const std::string& name,
                             const std::vector<std::string>& names) = 0;
  virtual void save(const std::string& name, const rt::Variables& variables) = 0;

  // Creates or empties the text file at `path` (mode "w+t": each line end
  // written as CR LF), makes the writes in order and closes it. A file that
  // cannot be created fails at its first write.
  virtual void writeTextFile(const std::string& path,
                             const std::vector<FormattedWrite>& writes) = 0;
};

// The host of the program: the runtime's figures, badgewin and questdlgBrenta
// run by name, text files, MAT-files, working directory and programs.
FlowHost& runtimeFlowHost();

}  // namespace helpboot
