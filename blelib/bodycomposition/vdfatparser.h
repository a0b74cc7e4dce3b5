#pragma once

#include <QtGlobal>

/// The body-composition formulas: body fat and water percentages, muscle and bone mass
/// (kg) and basal metabolism (kcal) from height (m), weight (kg), age (years), sex
/// (1 male, 2 female; any other value gives 0 from every formula) and impedance (ohms).
/// Impedances at or near 10 ohms give the infinities or NaNs the formulas produce.
class VDFatParser
{
public:
    VDFatParser() = delete;

    /// Body fat percentage, at least 5 for men and women.
    static double fatByHeigth(double height, double weight, qint32 imp, qint32 age, qint32 sex);
    static double waterByHeigth(double height, double weight, qint32 imp, qint32 sex);
    static double muscleByWeight(double weight, double fat, qint32 sex);
    static double boneByMuscl(double muscle, qint32 sex);
    static double basalMetabolismByMuscl(double muscle, double weight, qint32 age, qint32 sex);
};
