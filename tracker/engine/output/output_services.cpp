/*
 * Forwards to the free functions; without sorv:: each method would call itself endlessly.
 */
#include "tracker/engine/output/output_services.h"

#include "tracker/engine/mix_buffers.h"

namespace sorv {

void OutputEngineServices::FreeMixBuffers() { sorv::FreeMixBuffers(); }

bool OutputEngineServices::AllocMixBuffers() { return sorv::AllocMixBuffers(); }

}  // namespace sorv
