#pragma once

#include "vdrecord.h"

/// A body-composition result (declared for clients; the calculation returns a
/// VDWeightAppendData).
class VDAdiposeData
{
#define VDADIPOSEDATA_FIELDS(X)                                                                    \
    X(double, basalMetabolism, setBasalMetabolism)                                                 \
    X(double, bodyFatRatio, setBodyFatRatio)                                                       \
    X(double, bodywaterRatio, setBodywaterRatio)                                                   \
    X(double, visceralFatLevel, setVisceralFatLevel)                                               \
    X(double, muscleMassRatio, setMuscleMassRatio)                                                 \
    X(double, boneDensity, setBoneDensity)
    VD_RECORD_FIELDS(VDADIPOSEDATA_FIELDS)

public:
    /// The property dictionary as text, as the log lines print it.
    QString description() const;
};
