#pragma once

#include <QtGlobal>

#include <vector>

/// The box blur the count's glow is made with: whole numbers, rounded to the nearest at each
/// pass, so a glow comes out the same pixel for pixel however it is computed.
namespace BoxBlur {

/// One pass of a box blur of @p radius over @p count values @p stride apart, in place: each
/// value becomes the average of the 2 @p radius + 1 values around it, rounded to the nearest,
/// with 0 for those outside the line. @p scratch is working room, reused from line to line.
void line(uchar *values, int count, qsizetype stride, int radius, std::vector<int> &scratch);

} // namespace BoxBlur
