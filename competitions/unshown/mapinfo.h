#pragma once

#include "shell/client/replyvalue.h"

#include <QGeoCoordinate>
#include <QList>
#include <QString>
#include <QVariantList>

#include <vector>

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
    QGeoCoordinate coor;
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
    QGeoCoordinate center;
    int scale = 0;
    std::vector<QGeoCoordinate> markers;
    QList<LandMarker> landmarks;
    QVariantList distances;
};

/// One point shown on the native map, with its callout's figures.
struct ZRTAnnotation {
    QGeoCoordinate coordinate;
    QString title;
    QString subtitle;
    QString icon;
    int type = 0;
    int rank = 0;
    int round = 0;
    int pace = 0;
    int avePace = 0;
};
