// The resampling routines for processors with SSE4.1 (this file alone is built for it).
#ifndef __SSE4_1__
#error "interpolation_sse41.cpp is built with -msse4.1"
#endif
#define VQ2DEFAULT_ISA sse41
#include "extensions/default/interpolation_routines.h"
