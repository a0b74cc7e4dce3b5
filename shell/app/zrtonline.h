#pragma once

#include <QString>

/// The review switch: two answers read from the analytics kit's online parameters.
class ZRTOnline
{
public:
    /// True while this version is under the store's review: the app's short version is
    /// older than the online parameter "IS_Reviewing_Version" (none: false).
    static bool AppISInReview();
    /// True when the online parameter "IS_Checking_Version" reads as the integer 1.
    static bool AppIsInCheck();

    /// Compares two dotted versions segment by segment (each segment's leading digits as
    /// an integer, missing segments 0): negative, 0 or positive as @p a is older, equal
    /// or newer than @p b. So "2.1" is newer than "1.9.9", and "1.10" newer than "1.9".
    static int compareVersions(const QString &a, const QString &b);
};
