/*
 * Measures the distance between two coordinates, words it as a short text, and works out the
 * corners of an area around a centre. Both calculations treat the earth as a sphere of the same
 * radius, so they agree with each other.
 */
#include "fqdistancerange.h"

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kEarthRadius = 6378137.0;
// Pi times kEarthRadius, the length of 180 degrees of latitude on that sphere.
constexpr double kHalfMeridianMetres = 20037508.342789244;

double radians(double degrees)
{
    return degrees * kPi / 180.0;
}

// Gives six decimals, so 39.9074 becomes "39.907400".
QString lf(double value)
{
    return QString::asprintf("%lf", value);
}

} // namespace

double FQDistanceRange::metresBetween(const Coordinate &from, const Coordinate &to)
{
    const double lat1 = radians(from.latitude);
    const double lat2 = radians(to.latitude);
    const double dLat = lat2 - lat1;
    const double dLon = radians(to.longitude) - radians(from.longitude);
    // The haversine formula, which stays accurate for places close together.
    const double a = std::pow(std::sin(dLat / 2), 2) + std::cos(lat1) * std::cos(lat2) * std::pow(std::sin(dLon / 2), 2);
    const double metres = 2 * std::asin(std::sqrt(a)) * kEarthRadius;
    return std::round(metres * 10000.0) / 10000.0;
}

QString FQDistanceRange::distanceFromCoor(const Coordinate &from, const Coordinate &to)
{
    const auto isZero = [](const Coordinate &c) { return c.latitude == 0 && c.longitude == 0; };
    if (isZero(from) || isZero(to))
        return QStringLiteral("unknown");
    const double metres = metresBetween(from, to);
    // Written as a negation so that a NaN is caught too, along with two equal places, whose
    // distance is 0.
    if (!(metres > 0))
        return QStringLiteral("error");
    if (metres < 1000)
        return QString::asprintf("%.0fm", metres);
    if (metres < 10000)
        return QString::asprintf("%.1fkm", metres / 1000.0);
    // 1234 metres took the branch above and reads "1.2km"; 12345 metres comes here and reads
    // "12km".
    return QString::asprintf("%ldkm", static_cast<long>(std::round(metres / 1000.0)));
}

FQDistanceRange FQDistanceRange::initWithCenter(const Coordinate &center, double distance)
{
    FQDistanceRange range;
    range.m_center = center;
    range.m_distance = distance;
    const double halfHeight = distance * 180.0 / kHalfMeridianMetres;
    const double cosine = std::fabs(std::cos(radians(center.latitude)));
    // Degrees of longitude get shorter away from the equator, so more of them are needed. For 1000
    // metres the half height is about 0.00898 degrees, and at latitude 60 the half width is twice
    // that.
    const double halfWidth = cosine == 0 ? 0 : halfHeight / cosine;
    range.upperLeft = {center.latitude + halfHeight, center.longitude - halfWidth};
    range.lowerRight = {center.latitude - halfHeight, center.longitude + halfWidth};
    return range;
}

QString FQDistanceRange::upperLeftLatitude() const { return lf(upperLeft.latitude); }
QString FQDistanceRange::upperLeftLongitude() const { return lf(upperLeft.longitude); }
QString FQDistanceRange::lowerRightLatitude() const { return lf(lowerRight.latitude); }
QString FQDistanceRange::lowerRightLongitude() const { return lf(lowerRight.longitude); }
