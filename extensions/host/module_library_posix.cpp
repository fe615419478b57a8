// Module files on POSIX: dlopen, and the host's table exported from the
// program (the link option --export-dynamic-symbol, set by the mexhost
// target, puts it in the program's dynamic symbol table).
#include <dlfcn.h>

#include <bit>

#include "host_interface.h"
#include "module_library.h"

extern "C" [[gnu::visibility("default"), gnu::used]] const MexHostInterface*
orovela_mexhost_interface() {
  return orovela::mexhost::hostInterfaceTable();
}

namespace orovela::mexhost {

const ErrorReport kModuleFileErrorReport = ErrorReport::kThrow;

ModuleEntry openModuleLibrary(const std::string& path, std::string& error) {
  // RTLD_NOW: a module that cannot be bound fails here, not in mid-call.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    error = reason != nullptr ? reason : "dlopen failed";
    return nullptr;
  }
  void* entry = dlsym(library, "mexFunction");
  if (entry == nullptr) {
    error = "no mexFunction";
    dlclose(library);
    return nullptr;
  }
  return std::bit_cast<ModuleEntry>(entry);
}

}  // namespace orovela::mexhost
