// The help-location chooser: one pass from start to exit.
//
// Run in the host's working directory, which holds TEMPORAL (line 1 the
// CD-ROM prefix, line 2 the installation directory in double quotes, line 3
// the address of the help on the Internet) and the host's settings files
// ES.mat and EN.mat. Asks where the help is to be read from, runs the help
// installer from the CD-ROM for the disk choice, records the choice and the
// working directory in the settings files and writes the installation's
// start-up script orovela.bat.
//
// Errors end the run through rt::RuntimeError (see runtime.h); the files
// already written stay written. A TEMPORAL with fewer than three lines ends
// the run before the question is asked.
#pragma once

#include <string>
#include <vector>

#include "flow_host.h"
#include "runtime.h"

namespace helpboot {

// The one pass, on `host`.
void runFlow(FlowHost& host);

// The entry function: no inputs, no outputs; runFlow on runtimeFlowHost().
std::vector<rt::Value> helpboot(int nout, const std::vector<rt::Value>& in);

// The functions the program makes callable by name: helpboot (0 inputs, 0
// outputs), questdlgBrenta (up to 6 inputs, 1 output), badgewin (any).
void registerHelpbootFunctions(rt::FunctionTable& table);

// A value read from TEMPORAL without what trails it: the text from its first
// character up to the last one that is neither white space (space, tab, line
// feed, vertical tab, form feed, carriage return) nor the zero character.
// Leading and inner blanks stay; a text with no such character becomes "".
// A value that is not a text (the end-of-file value of a missing line) is
// returned as it is.
rt::Value trimTrailing(const rt::Value& value);

}  // namespace helpboot
