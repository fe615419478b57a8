// MAT-files through matio.

#include "runtime.h"
#include "runtime_internal.h"

namespace rt {

Variables load(std::string_view name, const std::vector<std::string>&) {
  throw RuntimeError("load: not available yet (" + std::string(name) + ")");
}

void save(std::string_view name, const Variables&, std::string_view) {
  throw RuntimeError("save: not available yet (" + std::string(name) + ")");
}

}  // namespace rt
