/*
 * Returns false for every text and leaves converted untouched.
 */
#include "host_text.h"

namespace orovela::mexhost {

bool convertToHostText(std::string_view, std::string&) { return false; }

}  // namespace orovela::mexhost
