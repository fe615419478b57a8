// badgewin(Title): gives the application's windows the question icon as
// their application icon.
//
// Every window shown from now on gets the icon, and so does every window
// already shown whose title is `Title`. The result is an empty value; no
// input is an error, since the host calls it with any inputs and ignores
// what it returns. Registered by name with any number of inputs and outputs.
#pragma once

#include <vector>

#include "runtime.h"

namespace helpboot {

std::vector<rt::Value> badgewin(int nout, const std::vector<rt::Value>& in);

}  // namespace helpboot
