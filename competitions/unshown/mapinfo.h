#pragma once

#include "shell/client/replyvalue.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <cmath>
#include <vector>

/// A place on a route map, in degrees. Figures that name no place on the earth (a latitude
/// beyond ±90, a longitude beyond ±180, not a number) make an invalid point, at (0, 0).
struct MapPoint
{
    MapPoint() = default;
    MapPoint(double latitude, double longitude)
    {
        if (std::abs(latitude) <= 90 && std::abs(longitude) <= 180) {
            this->latitude = latitude;
            this->longitude = longitude;
            valid = true;
        }
    }

    bool isValid() const { return valid; }
    bool operator==(const MapPoint &) const = default;

    double latitude = 0;
    double longitude = 0;
    bool valid = false;
};

/// A landmark on a competition's route.
class LandMarker
{
public:
    LandMarker() = default;
    /// Reads "name", "icon", "desc", "link", "pass" and the point "lat"/"lon"; anything
    /// but an object leaves every field empty.
    explicit LandMarker(const ReplyValue &dic);

    QString name, icon, desc, link;
    double pass = 0;
    MapPoint coor;
};

/// A competition's route map: kept with its data, never shown (the map is a web page).
class MapInfo
{
public:
    MapInfo() = default;
    /// Reads "name", "scale", the centre "c_lat"/"c_lon", "markers" (pairs of longitude
    /// and latitude; a pair that is not two numbers is skipped), "landmarks" and
    /// "distances"; anything but an object leaves every field empty.
    explicit MapInfo(const ReplyValue &dic);

    int markersCount() const { return int(markers.size()); }

    QString name;
    MapPoint center;
    int scale = 0;
    std::vector<MapPoint> markers;
    QList<LandMarker> landmarks;
    QVariantList distances;
};

/// One point shown on the native map, with its callout's figures.
struct ZRTAnnotation {
    MapPoint coordinate;
    QString title;
    QString subtitle;
    QString icon;
    int type = 0;
    int rank = 0;
    int round = 0;
    int pace = 0;
    int avePace = 0;
};
