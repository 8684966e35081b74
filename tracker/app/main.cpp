/*
 * Hands the command line to ProgramBody and returns its exit code.
 */
#include "tracker/app/program_body.h"

int main(int argc, char** argv) {
  return sorv::ProgramBody(argc, argv);
}
