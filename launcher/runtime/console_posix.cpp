#include "console.h"

namespace rt::sys {

// A terminal takes the bytes; its locale decides how they show.
void useUtf8Console() {}

}  // namespace rt::sys
