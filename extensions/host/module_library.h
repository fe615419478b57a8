// Loading a module file, per platform: module_library_posix.cpp (dlopen)
// and module_library_windows.cpp (LoadLibraryExW). Each platform file also
// exports the table its module files reach the host through, the way its
// loader lets a loaded library find it: POSIX the host table of
// host_interface.h, Windows the runtime table of runtime_table.h (for the
// test runtime's libmx.dll and libmex.dll).
#ifndef OROVELA_EXTENSIONS_HOST_MODULE_LIBRARY_H_
#define OROVELA_EXTENSIONS_HOST_MODULE_LIBRARY_H_

#include <string>

#include "host_interface.h"
#include "mex_host.h"

namespace orovela::mexhost {

// Opens the shared library at path (UTF-8) and returns its exported
// mexFunction; the library is never unloaded. On failure returns null and
// sets error to the system's reason.
ModuleEntry openModuleLibrary(const std::string& path, std::string& error);

// The table every module file calls the host through (module_loader.cpp).
const MexHostInterface* hostInterfaceTable();

// How the error reports of this platform's module files leave a call.
// POSIX: thrown, as Octave does. Windows: by longjmp, as the host runtime's
// libmex does; a C++ exception cannot cross the boundary of a DLL whose
// unwinder and tables are its own (32-bit MinGW's DWARF unwinding, with
// each module linking its own runtime).
extern const ErrorReport kModuleFileErrorReport;

}  // namespace orovela::mexhost

#endif  // OROVELA_EXTENSIONS_HOST_MODULE_LIBRARY_H_
