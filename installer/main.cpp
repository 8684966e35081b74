// The setup program: installs Sorvinaxel from the folder it lies in, or removes it again.
#include "installer/install_form.h"

int main(int argc, char** argv) {
  return sorv::setup::RunSetupProgram(argc, argv);
}
