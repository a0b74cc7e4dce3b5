#include "vdfatparser.h"

namespace {

constexpr qint32 kMale = 1;
constexpr qint32 kFemale = 2;

// The impedance less the 10 ohms of the scale's contacts, in 32-bit arithmetic
// (wrapping, never overflowing, for absurd readings).
qint32 contactCorrected(qint32 imp)
{
    return static_cast<qint32>(static_cast<qint64>(imp) - 10);
}

} // namespace

// The terms are written, and so evaluated, in the order of the reference formulas:
// changing it changes the last bits of the results.

double VDFatParser::fatByHeigth(double H, double W, qint32 imp, qint32 age, qint32 sex)
{
    const qint32 R = contactCorrected(imp);
    const double r = R;
    const double A = age;
    double F;
    if (sex == kFemale) {
        F = (H * -186.422 * H / W) + 57.621 + (H * -382280 * H / W / r) + (W * 128.005 / H / r)
            + (W * -0.0728 / H) + (7816.359 / H / r) + (W * -3.333 / H / H / A);
    } else if (sex == kMale) {
        const qint64 N = R == 0 ? 0 : (1625303 / qint64(R)) / qint64(R);
        const double t = (H * -486583 * H / W / r) + 60.3 + (W * 9.146 / H / H / r) + (H * -251.193 * H / W / A)
            + double(N) + (r * -0.0139);
        F = A * 0.05975 + t;
    } else {
        return 0;
    }
    return F < 5 ? 5 : F;
}

double VDFatParser::waterByHeigth(double H, double W, qint32 imp, qint32 sex)
{
    const double r = contactCorrected(imp);
    if (sex == kFemale)
        return (H * 201468.7 * H / W / r) + 23.018 + (421.543 / W / H) + (H * 160.445 / W);
    if (sex == kMale)
        return (H * 259672.5 * H / W / r) + 30.849 + (r * 0.372 / H / W) + (H * -2.581 * W / r);
    return 0;
}

double VDFatParser::muscleByWeight(double W, double F, qint32 sex)
{
    if (sex == kFemale)
        return (W * 0.914) + 1.13 + (F * -0.00914 * W);
    if (sex == kMale)
        return (W * 0.95) + (F * -0.0095 * W) + -0.13;
    return 0;
}

double VDFatParser::boneByMuscl(double M, qint32 sex)
{
    if (sex == kFemale)
        return M * 0.0944 + -1.22;
    if (sex == kMale)
        return M * 0.0525 + 0.116;
    return 0;
}

double VDFatParser::basalMetabolismByMuscl(double M, double W, qint32 age, qint32 sex)
{
    if (sex == kFemale)
        return (M * 25.669) + -40.135 + (W * 6.067) + (age * -1.964);
    if (sex == kMale)
        return (M * 30.809) + -72.421 + (W * 1.795) + (age * -2.444);
    return 0;
}
