/*
 * Works out the filter's α: 60 Hz with a 5 Hz cut-off gives about 0.077.
 */
#include "lowpassfilter.h"

LowpassFilter::LowpassFilter(double sampleRate, double cutoffFrequency)
{
    const double dt = 1.0 / sampleRate;
    const double rc = 1.0 / cutoffFrequency;
    m_filterConstant = dt / (dt + rc);
}
