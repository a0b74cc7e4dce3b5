#pragma once

#include <QString>

#include <optional>

/// A place on the earth in degrees.
struct Coordinate {
    double latitude = 0;
    double longitude = 0;
};

/// The distance between two places as a short text, and a square area around a centre.
class FQDistanceRange
{
public:
    /// "unknown" when either place is (0, 0); "error" for no distance; else "850m", "1.2km" or "12km".
    static QString distanceFromCoor(const Coordinate &from, const Coordinate &to);
    /// The area reaching @p distance metres north, south, east and west of @p center.
    static FQDistanceRange initWithCenter(const Coordinate &center, double distance);

    Coordinate upperLeft;
    Coordinate lowerRight;

    Coordinate center() const { return m_center; }
    double distance() const { return m_distance; }
    QString upperLeftLatitude() const;
    QString upperLeftLongitude() const;
    QString lowerRightLatitude() const;
    QString lowerRightLongitude() const;

    /// The great-circle distance in metres, rounded to four decimals.
    static double metresBetween(const Coordinate &from, const Coordinate &to);

private:
    FQDistanceRange() = default;
    Coordinate m_center;
    double m_distance = 0;
};
