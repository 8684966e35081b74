#pragma once
// The band bank and the direct path run many two-pole filters over the same samples. One filter alone is
// bound by its feedback (each sample waits for the one before), so these run them side by side, four to a
// vector register and several registers at once, each lane doing exactly the arithmetic of
// mppi::Biquad::process: the same products and sums in the same order, the same 1e-20 offsets, the same
// state left behind.
#include "plugins/framework/dsp_primitives.h"

namespace sklenvoy {

// The longest run process_biquads takes in one call; longer runs go filter by filter.
constexpr int kLaneRun = 64;

// filters[i] runs over inputs[i][0..n) into outputs[i][0..n), as filters[i]->process would. An output may be
// its own filter's input, but no other filter's input.
void process_biquads(mppi::Biquad* const* filters, const float* const* inputs, float* const* outputs,
                     int count, int n);

}  // namespace sklenvoy
