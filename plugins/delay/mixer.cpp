// The feedback cross-mix of the two lines and the output matrix.
#include <algorithm>

#include "plugins/delay/delay_dsp.h"

namespace dravelin {

// Puts every member back to its in-class initial value, pending settings included.
void FdbkSepMixer::init() {
  *this = FdbkSepMixer{};
}

// The pending feedback, level and pan values are not set here; reset() takes over whatever they
// hold at that moment.
void FdbkSepMixer::start() {
  two_lines = false;
  sustain = false;
  predly_pending = 1.0f;
  sep_pending = 0.0f;
  reset();
}

// Makes the pending settings current at once: with ramping off, the steps that recompute() has
// just worked out are not used.
void FdbkSepMixer::reset() {
  recompute();
  dirty = ramping = false;
  predly_running = predly;
}

// Turns the pending settings into the matrices F (what goes back into the lines) and O (what is
// heard), keeps the former ones in F_prev and O_prev, and derives the per-sample steps between
// them.
void FdbkSepMixer::recompute() {
  predly = predly_pending;
  sep = sep_pending;
  for (int i = 0; i < 2; ++i) {
    fb[i] = fb_pending[i];
    level[i] = level_pending[i];
    pan[i] = pan_pending[i];
  }
  // Sustain holds the loop at unity feedback and mutes the direct signal, whatever the pending
  // values say.
  if (sustain) {
    predly = 0.0f;
    fb[0] = fb[1] = 1.0f;
  }
  if (output_off[0]) level[0] = 0.0f;
  if (output_off[1]) level[1] = 0.0f;
  std::copy(F, F + 4, F_prev);
  std::copy(O, O + 4, O_prev);
  const float s = sep;
  if (two_lines) {
    F[0] = fb[0] * (1.0f - s);
    F[1] = fb[0] * s;
    F[2] = s * fb[1];
    F[3] = (1.0f - s) * fb[1];
  } else {
    F[0] = fb[0];
    F[1] = F[2] = F[3] = 0.0f;
  }
  float left[2], right[2];
  for (int i = 0; i < 2; ++i) {
    // Maps pan from -1..1 to 0..1 for a linear law: the centre gives half the level to both sides.
    const float p = (pan[i] + 1.0f) / 2.0f;
    left[i] = (1.0f - p) * level[i];
    right[i] = p * level[i];
  }
  // A repeat is heard as it is fed back, with the feedback factor applied and at the pan of the
  // line that receives it. One line with feedback 0.5, level 1 and centre pan gives O[0] = 0.5 *
  // 0.5 = 0.25.
  O[0] = F[0] * left[0] + F[1] * left[1];
  O[1] = F[0] * right[0] + F[1] * right[1];
  O[2] = F[2] * left[0] + F[3] * left[1];
  O[3] = F[2] * right[0] + F[3] * right[1];
  for (int i = 0; i < 4; ++i) {
    F_step[i] = (F[i] - F_prev[i]) / kControlBlock;
    O_step[i] = (O[i] - O_prev[i]) / kControlBlock;
  }
  predly_step = (predly - predly_running) / kControlBlock;
}

void FdbkSepMixer::tick() {
  // This must come before recompute(), which takes predly_running as the start of the new
  // pre-delay ramp. A ramp lasts one control block, since the next tick without a change ends it.
  predly_running = predly;
  ramping = false;
  if (!dirty) return;
  recompute();
  dirty = false;
  ramping = true;
  std::copy(F_prev, F_prev + 4, F_run);
  std::copy(O_prev, O_prev + 4, O_run);
}

// Reads out_l and out_r as the lines' input, so it has to run before output_mix(), which
// overwrites them with the final mix.
void FdbkSepMixer::feedback_write(int n) {
  const float* d1 = delayed[0];
  float* w1 = write[0];
  const float* L = out_l;
  const float* R = out_r;
  if (two_lines) {
    const float* d2 = delayed[1];
    float* w2 = write[1];
    // Sustain adds no new input, and it uses the target matrix directly even while a ramp is set.
    if (sustain) {
      for (int i = 0; i < n; ++i) {
        w1[i] = F[0] * d1[i] + F[2] * d2[i];
        w2[i] = F[1] * d1[i] + F[3] * d2[i];
      }
    } else if (ramping) {
      for (int i = 0; i < n; ++i) {
        w1[i] = F_run[0] * d1[i] + F_run[2] * d2[i] + L[i];
        w2[i] = F_run[1] * d1[i] + F_run[3] * d2[i] + R[i];
        for (int c = 0; c < 4; ++c) F_run[c] += F_step[c];
      }
    } else {
      for (int i = 0; i < n; ++i) {
        w1[i] = F[0] * d1[i] + F[2] * d2[i] + L[i];
        w2[i] = F[1] * d1[i] + F[3] * d2[i] + R[i];
      }
    }
  } else if (sustain) {
    for (int i = 0; i < n; ++i) w1[i] = F[0] * d1[i];
  } else if (ramping) {
    for (int i = 0; i < n; ++i) {
      // A single line takes the sum of both channels. The running factors are members, so a
      // control block split over several calls continues its ramp.
      w1[i] = F_run[0] * d1[i] + L[i] + R[i];
      for (int c = 0; c < 4; ++c) F_run[c] += F_step[c];
    }
  } else {
    for (int i = 0; i < n; ++i) w1[i] = F[0] * d1[i] + L[i] + R[i];
  }
}

// Mixes in place: out_l and out_r hold the direct signal on entry and the direct signal plus the
// repeats on return.
void FdbkSepMixer::output_mix(int n) {
  const float* d1 = delayed[0];
  float* L = out_l;
  float* R = out_r;
  if (two_lines) {
    const float* d2 = delayed[1];
    if (ramping) {
      for (int i = 0; i < n; ++i) {
        L[i] = O_run[2] * d2[i] + O_run[0] * d1[i] + L[i] * predly_running;
        R[i] = O_run[3] * d2[i] + O_run[1] * d1[i] + predly_running * R[i];
        for (int c = 0; c < 4; ++c) O_run[c] += O_step[c];
        predly_running += predly_step;
      }
    } else {
      for (int i = 0; i < n; ++i) {
        L[i] = O[2] * d2[i] + O[0] * d1[i] + L[i] * predly;
        R[i] = O[3] * d2[i] + O[1] * d1[i] + predly * R[i];
      }
    }
  } else if (ramping) {
    for (int i = 0; i < n; ++i) {
      L[i] = O_run[0] * d1[i] + L[i] * predly_running;
      R[i] = O_run[1] * d1[i] + R[i] * predly_running;
      for (int c = 0; c < 4; ++c) O_run[c] += O_step[c];
      predly_running += predly_step;
    }
  } else {
    for (int i = 0; i < n; ++i) {
      L[i] = O[0] * d1[i] + L[i] * predly;
      R[i] = O[1] * d1[i] + R[i] * predly;
    }
  }
}

}  // namespace dravelin
