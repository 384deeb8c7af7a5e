#include "dsp/amp/ResampledRNN.h"

// The two amplifier models, compiled once here.
template class ResampledRNN<48, 2, false>;
template class ResampledRNN<32, 2, true>;
