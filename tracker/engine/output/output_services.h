#pragma once
// The engine services with the output's own: while playback is suspended the mix memory goes and comes
// back through these, with the device still running.
#include "tracker/engine/transport.h"

namespace sorv {

class OutputEngineServices : public TransportEngineServices {
 public:
  void FreeMixBuffers() override;
  bool AllocMixBuffers() override;
};

}  // namespace sorv
