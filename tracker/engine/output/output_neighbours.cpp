#include "tracker/engine/output/output_neighbours.h"

#include <string>

namespace sorv {

namespace {
OutputNeighbours default_neighbours;
OutputNeighbours* installed = nullptr;
}  // namespace

void OutputNeighbours::ShowMessageBox(std::string_view caption, std::string_view text, MessageIcon icon) {
  // The prompt service has no caption of its own: it leads the text.
  GetModuleFileHost().ShowMessage(std::string(caption) + ": " + std::string(text), icon, false);
}

OutputNeighbours& OutputPeers() { return installed != nullptr ? *installed : default_neighbours; }

void InstallOutputNeighbours(OutputNeighbours* neighbours) { installed = neighbours; }

}  // namespace sorv
