#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

/// The province and city lists of the resources "zrt_province.json" and
/// "zrt_city.json". Codes compare as integers, given as numbers or as texts.
struct AreaList {
    QList<QJsonObject> provinces;
    QList<QJsonObject> allCities;

    /// Reads both resource files (a missing or broken one gives an empty list).
    static AreaList load();

    /// Every city whose "provincecode" is @p provinceCode, in file order.
    QList<QJsonObject> citiesOf(qint64 provinceCode) const;
    /// The entry whose "code" is @p code, or an empty object.
    static QJsonObject findByCode(const QList<QJsonObject> &entries, qint64 code);
    /// A code as an integer: a number, or the leading digits of a text (0 when missing or not a number).
    static qint64 code(const QJsonObject &entry, const QString &key = QStringLiteral("code"));
    static QString name(const QJsonObject &entry);
};
