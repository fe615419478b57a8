// The question dialog: a modal window with the question icon, a wrapped
// message and one to three push buttons; returns the label of the button
// pressed.
//
//   ButtonName = questdlgBrenta(Question, Title, Btn1, Btn2, Btn3, Default)
//
// Inputs given    Title   buttons                    Default
//   1             " "     "Yes", "No", "Cancel"      "Yes"
//   2             given   "Yes", "No", "Cancel"      "Yes"
//   3             given   "Yes", "No", "Cancel"      the third input
//   4             given   the third input            the fourth input
//   5             given   the third and fourth       the fifth input
//   6             given   the third to fifth         the sixth input
//
// `Default` may be a structure with the fields `Interpreter` (the message's
// text interpreter, "none" otherwise) and `Default` (the default label).
//
// The result is the label of the button clicked, `Default` when Return or
// Space ended the wait, or "" when the window was closed. Every button whose
// label equals `Default` is bold; when none does, a warning is printed and
// Return and Space only repeat it.
//
// The function is also the window's key-press handler: the window's
// KeyPressFcn calls it by name with the single input "#FigKeyPressFcn".
// Called by name it must be registered with up to 6 inputs and 1 output.
#pragma once

#include <string>
#include <vector>

#include "runtime.h"

namespace helpboot {

inline constexpr const char* kQuestdlgName = "questdlgBrenta";

std::vector<rt::Value> questdlgBrenta(int nout, const std::vector<rt::Value>& in);

// The icon file is looked for in the working directory, then beside the
// running program. Set before the first dialog to look elsewhere instead of
// beside the program (tests).
void setIconFileFallbackDir(std::string dir);

}  // namespace helpboot
