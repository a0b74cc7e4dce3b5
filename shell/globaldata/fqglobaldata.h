#pragma once

#include "shell/globaldata/sporttype.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>

/// The process-wide lookup tables that ship with the app (competition types, sport
/// types, provinces), each loaded on first read and kept, plus the member's favourite
/// sports from the service ("com.tessaly.korvane.favoritesports").
class FQGlobalData final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FQGlobalData)
public:
    static FQGlobalData &sharedInstance();

    QJsonArray competitionTypeArray();
    void setCompetitionTypeArray(const QJsonArray &types) { m_competitionTypes = types; }
    QList<SportType> sportArray();
    void setSportArray(const QList<SportType> &sports) { m_sports = sports; m_sportsLoaded = true; }
    /// Identifier (as text) -> sport type, over "sporttypes.json" only.
    QHash<QString, SportType> sportDict();
    void setSportDict(const QHash<QString, SportType> &dict) { m_sportDict = dict; m_sportDictLoaded = true; }
    QJsonArray provinces();
    void setProvinces(const QJsonArray &provinces) { m_provinces = provinces; }
    /// "code" (as text) -> province.
    QHash<QString, QJsonObject> provincesDict();
    void setProvincesDict(const QHash<QString, QJsonObject> &dict) { m_provincesDict = dict; }
    QJsonArray TypeArray() const { return m_typeArray; }
    void setTypeArray(const QJsonArray &types) { m_typeArray = types; }

    /// Asks the service for the member's favourites, then rebuilds sportArray: the
    /// favourites first, then every sport type of the resource file. The stored
    /// favourites change only on a successful data reply.
    void loadFavoriteSports();

    /// Tests: forgets every table.
    void reset();

    static QString favoritesKey() { return QStringLiteral("com.tessaly.korvane.favoritesports"); }

Q_SIGNALS:
    /// loadFavoriteSports() has its answer (or failure) and sportArray is rebuilt.
    void favoriteSportsLoaded();

private:
    FQGlobalData() = default;
    void loadSports();
    void rebuildSportsWithFavorites();

    QJsonArray m_competitionTypes;
    QList<SportType> m_sports;
    QHash<QString, SportType> m_sportDict;
    QJsonArray m_provinces;
    QHash<QString, QJsonObject> m_provincesDict;
    QJsonArray m_typeArray;
    bool m_sportsLoaded = false;
    bool m_sportDictLoaded = false;
};
