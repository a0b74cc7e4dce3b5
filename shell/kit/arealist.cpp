/*
 * Loads two JSON resources into lists of objects and finds entries in them by linear search. The
 * lookups compare codes through code(), so a number and a text of the same value match.
 */
#include "arealist.h"

#include "shell/client/nullreplace.h"
#include "shell/kit/resourcedata.h"

namespace {

QList<QJsonObject> objectsOf(const QJsonArray &array)
{
    QList<QJsonObject> out;
    out.reserve(array.size());
    for (const QJsonValue &v : array) {
        // Array items that are not objects are dropped, so an index here can be lower than in the
        // file.
        if (v.isObject())
            out << v.toObject();
    }
    return out;
}

} // namespace

AreaList AreaList::load()
{
    AreaList list;
    list.provinces = objectsOf(ResourceData::array(QStringLiteral("zrt_province.json")));
    list.allCities = objectsOf(ResourceData::array(QStringLiteral("zrt_city.json")));
    return list;
}

// A city without a "provincecode" reads as 0, so asking for province 0 returns such cities.
QList<QJsonObject> AreaList::citiesOf(qint64 provinceCode) const
{
    QList<QJsonObject> out;
    for (const QJsonObject &city : allCities) {
        if (code(city, QStringLiteral("provincecode")) == provinceCode)
            out << city;
    }
    return out;
}

QJsonObject AreaList::findByCode(const QList<QJsonObject> &entries, qint64 wanted)
{
    for (const QJsonObject &entry : entries) {
        if (code(entry) == wanted)
            return entry;
    }
    return {};
}

qint64 AreaList::code(const QJsonObject &entry, const QString &key)
{
    return int64ValueOf(entry.value(key));
}

QString AreaList::name(const QJsonObject &entry)
{
    const QJsonValue v = entry.value(QStringLiteral("name"));
    return v.isString() ? v.toString() : QString();
}
