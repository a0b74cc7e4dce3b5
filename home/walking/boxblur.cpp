#include "boxblur.h"

namespace BoxBlur {

void line(uchar *values, int count, qsizetype stride, int radius, std::vector<int> &scratch)
{
    // Zeros either side stand for the outside: no test at the line's ends.
    scratch.assign(size_t(count) + 2 * size_t(radius) + 1, 0);
    int *padded = scratch.data() + radius + 1;
    for (int i = 0; i < count; ++i)
        padded[i] = values[i * stride];
    // (sum + radius) / window by a multiplication with 2^32 / window rounded up, which is exact
    // for every dividend n with n * window < 2^32: any window of up to some four thousand bytes.
    // The figures' glows are blurred on the way to the first frame, a division per pixel.
    const quint64 window = 2 * quint64(radius) + 1;
    const quint64 reciprocal = ((quint64(1) << 32) + window - 1) / window;
    int sum = 0;
    for (int i = 0; i < radius; ++i)
        sum += padded[i];
    for (int i = 0; i < count; ++i) {
        sum += padded[i + radius] - padded[i - radius - 1];
        values[i * stride] = uchar((quint64(sum + radius) * reciprocal) >> 32);
    }
}

} // namespace BoxBlur
