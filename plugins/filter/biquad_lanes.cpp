/*
 * Filters many channels at once by keeping the state of up to 16 biquads in SSE registers for the
 * length of a call. process_biquads cuts the filters into batches, fills spare lanes with an idle
 * filter and picks run<G> by the number of groups in use. run loads the state into Lanes, turns
 * the samples so that each vector holds one instant of four filters, steps through them in time
 * order and writes the state back at the end.
 */
#include "plugins/filter/biquad_lanes.h"

#include <emmintrin.h>

#include <algorithm>

namespace sklenvoy {
namespace {

constexpr int kWidth = 4;
// The switch in process_biquads needs a case for each group count up to this one.
constexpr int kMostGroups = 4;
constexpr float kOffset = 1e-20f;

// Swaps rows and columns of a 4x4 block. It undoes itself, so run uses it both before and after
// the filtering.
void transpose(__m128& a, __m128& b, __m128& c, __m128& d) {
  const __m128 t0 = _mm_unpacklo_ps(a, b), t1 = _mm_unpacklo_ps(c, d);
  const __m128 t2 = _mm_unpackhi_ps(a, b), t3 = _mm_unpackhi_ps(c, d);
  a = _mm_movelh_ps(t0, t1);
  b = _mm_movehl_ps(t1, t0);
  c = _mm_movelh_ps(t2, t3);
  d = _mm_movehl_ps(t3, t2);
}

// Groups of four lanes in flight together, so that while one group waits for its feedback the others
// compute. Lane l of group g is filter 4g + l.
template <int G>
struct Lanes {
  __m128 b0[G], b1[G], b2[G], a1[G], a2[G];
  __m128 x1[G], x2[G], y1[G], y2[G];  // the last input and output, and the ones before
  // mppi::Biquad adds the offset to the samples it takes while `newer` is 0 (every other one), except the
  // last sample of a call.
  __m128 offset_even[G], offset_odd[G];

  explicit Lanes(mppi::Biquad* const* f) {
    for (int g = 0; g < G; ++g) {
      mppi::Biquad* const* q = f + kWidth * g;
      auto lanes = [&](auto field) {
        return _mm_setr_ps(field(q[0]), field(q[1]), field(q[2]), field(q[3]));
      };
      b0[g] = lanes([](mppi::Biquad* b) { return b->b0; });
      b1[g] = lanes([](mppi::Biquad* b) { return b->b1; });
      b2[g] = lanes([](mppi::Biquad* b) { return b->b2; });
      a1[g] = lanes([](mppi::Biquad* b) { return b->a1; });
      a2[g] = lanes([](mppi::Biquad* b) { return b->a2; });
      x1[g] = lanes([](mppi::Biquad* b) { return b->x[b->newer]; });
      x2[g] = lanes([](mppi::Biquad* b) { return b->x[1 - b->newer]; });
      y1[g] = lanes([](mppi::Biquad* b) { return b->y[b->newer]; });
      y2[g] = lanes([](mppi::Biquad* b) { return b->y[1 - b->newer]; });
      // newer flips with every sample, so a lane that starts at 0 takes the offset at samples 0,
      // 2, 4 and one that starts at 1 takes it at 1, 3, 5.
      offset_even[g] = lanes([](mppi::Biquad* b) { return b->newer == 0 ? kOffset : 0.0f; });
      offset_odd[g] = lanes([](mppi::Biquad* b) { return b->newer == 1 ? kOffset : 0.0f; });
    }
  }

  // Float sums depend on their order, so these terms must stay in this sequence to match the
  // scalar filter bit for bit. The older history is shifted before the newer is overwritten.
  __m128 step(int g, __m128 x, __m128 offset) {
    __m128 t = _mm_mul_ps(b0[g], x);
    t = _mm_add_ps(t, _mm_mul_ps(b1[g], x1[g]));
    t = _mm_add_ps(t, _mm_mul_ps(b2[g], x2[g]));
    t = _mm_sub_ps(t, _mm_mul_ps(a1[g], y1[g]));
    t = _mm_sub_ps(t, _mm_mul_ps(a2[g], y2[g]));
    t = _mm_add_ps(t, offset);
    x2[g] = x1[g];
    x1[g] = x;
    y2[g] = y1[g];
    y1[g] = t;
    return t;
  }

  void store(mppi::Biquad* const* f, int n) const {
    for (int g = 0; g < G; ++g) {
      alignas(16) float vx1[kWidth], vx2[kWidth], vy1[kWidth], vy2[kWidth];
      _mm_store_ps(vx1, x1[g]);
      _mm_store_ps(vx2, x2[g]);
      _mm_store_ps(vy1, y1[g]);
      _mm_store_ps(vy2, y2[g]);
      for (int l = 0; l < kWidth; ++l) {
        mppi::Biquad& b = *f[kWidth * g + l];
        // One flip per sample leaves only the parity of n: from 0, a run of 5 ends at 1 and a run
        // of 64 at 0.
        const int newer = b.newer ^ (n & 1);
        b.x[newer] = vx1[l];
        b.x[1 - newer] = vx2[l];
        b.y[newer] = vy1[l];
        b.y[1 - newer] = vy2[l];
        b.newer = newer;
      }
    }
  }
};

template <int G>
void run(mppi::Biquad* const* f, const float* const* in, float* const* out, int n) {
  Lanes<G> s(f);
  int i = 0;
  // Whole quads that end before the last sample (which never takes the offset).
  for (; i + kWidth < n; i += kWidth) {
    for (int g = 0; g < G; ++g) {
      const int l = kWidth * g;
      // All four inputs are loaded before any output of the group is stored, which lets a filter
      // work in place. Other groups and later quads are read after that store, so an output shared
      // with another filter's input would feed it filtered samples.
      __m128 v0 = _mm_loadu_ps(in[l] + i), v1 = _mm_loadu_ps(in[l + 1] + i), v2 = _mm_loadu_ps(in[l + 2] + i),
             v3 = _mm_loadu_ps(in[l + 3] + i);
      transpose(v0, v1, v2, v3);
      v0 = s.step(g, v0, s.offset_even[g]);
      v1 = s.step(g, v1, s.offset_odd[g]);
      v2 = s.step(g, v2, s.offset_even[g]);
      v3 = s.step(g, v3, s.offset_odd[g]);
      transpose(v0, v1, v2, v3);
      _mm_storeu_ps(out[l] + i, v0);
      _mm_storeu_ps(out[l + 1] + i, v1);
      _mm_storeu_ps(out[l + 2] + i, v2);
      _mm_storeu_ps(out[l + 3] + i, v3);
    }
  }
  for (; i < n; ++i) {
    for (int g = 0; g < G; ++g) {
      const int l = kWidth * g;
      // The quads consumed a multiple of four samples, so the parity of i still picks the right
      // offset.
      const __m128 offset = i == n - 1 ? _mm_setzero_ps() : (i & 1) ? s.offset_odd[g] : s.offset_even[g];
      const __m128 v = s.step(g, _mm_setr_ps(in[l][i], in[l + 1][i], in[l + 2][i], in[l + 3][i]), offset);
      alignas(16) float lanes[kWidth];
      _mm_store_ps(lanes, v);
      for (int q = 0; q < kWidth; ++q) out[l + q][i] = lanes[q];
    }
  }
  s.store(f, n);
}

}  // namespace

void process_biquads(mppi::Biquad* const* filters, const float* const* inputs, float* const* outputs,
                     int count, int n) {
  if (n <= 0 || count <= 0) return;
  // Also keeps run within sink, which holds kLaneRun samples.
  if (n > kLaneRun) {
    for (int i = 0; i < count; ++i) filters[i]->process(outputs[i], inputs[i], n);
    return;
  }
  // Unused lanes run a silent filter over the first input into a sink.
  mppi::Biquad idle;
  idle.b0 = idle.b1 = idle.b2 = idle.a1 = idle.a2 = 0.0f;
  float sink[kLaneRun];
  constexpr int kBatch = kWidth * kMostGroups;
  for (int start = 0; start < count; start += kBatch) {
    const int used = std::min(kBatch, count - start);
    mppi::Biquad* f[kBatch];
    const float* in[kBatch];
    float* out[kBatch];
    for (int l = 0; l < kBatch; ++l) {
      const bool real = l < used;
      f[l] = real ? filters[start + l] : &idle;
      in[l] = real ? inputs[start + l] : inputs[start];
      out[l] = real ? outputs[start + l] : sink;
    }
    // Rounds up to whole groups: 5 filters need 2 groups, with three idle lanes in the second;
    // lanes past that are set up but not run.
    switch ((used + kWidth - 1) / kWidth) {
      case 1:
        run<1>(f, in, out, n);
        break;
      case 2:
        run<2>(f, in, out, n);
        break;
      case 3:
        run<3>(f, in, out, n);
        break;
      default:
        run<4>(f, in, out, n);
        break;
    }
  }
}

}  // namespace sklenvoy
