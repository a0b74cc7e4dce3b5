/*
 * Holds four figures that all start at 0, so a record nobody has filled in shows sex 0, which is
 * neither of the two codes.
 */
#pragma once

#include "vdrecord.h"

/// A person's figures for body composition (sex: 1 male, 2 female).
class VDPersonalInfo
{
#define VDPERSONALINFO_FIELDS(X)                                                                   \
    X(double, height_m, setHeight_m)                                                               \
    X(double, weight_kg, setWeight_kg)                                                             \
    X(qint32, age, setAge)                                                                         \
    X(qint32, sex, setSex)
    VD_RECORD_FIELDS(VDPERSONALINFO_FIELDS)
};
