// helpboot: asks where the host's online help is to be read from, records
// the choice in the host's settings files and writes its start-up script.
// Takes no command-line words.
#include "console.h"
#include "helpboot_flow.h"
#include "runtime.h"

int main(int argc, char** argv) {
  rt::sys::useUtf8Console();
  rt::FunctionTable table;
  helpboot::registerHelpbootFunctions(table);
  return rt::mainhg(argc, argv, "helpboot", table);
}
