/*
 * Turns a server reply into the data of a route map, reading each field by key. MapInfo reads its
 * own fields, then builds a MapPoint per marker pair and a LandMarker per landmark entry.
 */
#include "mapinfo.h"

#include "shell/client/nullreplace.h"

using namespace Qt::Literals::StringLiterals;

LandMarker::LandMarker(const ReplyValue &dic)
{
    if (!dic.isObject())
        return;
    name = textForKey(dic, "name"_L1);
    icon = textForKey(dic, "icon"_L1);
    desc = textForKey(dic, "desc"_L1);
    link = textForKey(dic, "link"_L1);
    pass = doubleForKey(dic, "pass"_L1);
    coor = MapPoint(doubleForKey(dic, "lat"_L1), doubleForKey(dic, "lon"_L1));
}

MapInfo::MapInfo(const ReplyValue &dic)
{
    if (!dic.isObject())
        return;
    name = textForKey(dic, "name"_L1);
    scale = intForKey(dic, "scale"_L1);
    center = MapPoint(doubleForKey(dic, "c_lat"_L1), doubleForKey(dic, "c_lon"_L1));
    const ReplyValue pairs = objectForKeyNotNull(dic, "markers"_L1);
    markers.reserve(std::size_t(pairs.size()));
    for (const ReplyValue &pair : pairs) {
        // Longitude first, then latitude.
        if (pair.size() != 2 || !pair.at(0).isNumber() || !pair.at(1).isNumber())
            continue;
        // The pair [116.4, 39.9] becomes latitude 39.9, longitude 116.4. Two numbers outside the
        // valid range still add an invalid point, which markersCount counts.
        markers.emplace_back(pair.at(1).toDouble(), pair.at(0).toDouble());
    }
    // An entry that is not an object still adds an empty landmark.
    for (const ReplyValue &landmark : objectForKeyNotNull(dic, "landmarks"_L1))
        landmarks << LandMarker(landmark);
    distances = objectForKeyNotNull(dic, "distances"_L1).toVariant().toList();
}
