/*
 * Hands the ISO table to clientMain and returns its result as exit status.
 */
#include "iso/iso_operation.h"
#include "common/client_main.h"

int main(int argc, char** argv) {
  return remcalc::clientMain(argc, argv, remcalc::isoOperation());
}
