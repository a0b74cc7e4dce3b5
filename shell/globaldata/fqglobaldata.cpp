/*
 * Serves lookup tables from memory after filling them on first read. Competition types and
 * provinces count as unloaded while their array is empty, whereas the sport list and the sport
 * dictionary carry a flag each, so an empty one can still count as loaded. One pass over the sport
 * resource can fill both sport tables. A favourites request ends in the same rebuild whether it
 * succeeds or fails: the stored favourites and the resource's types replace the list, and then the
 * signal goes out.
 */
#include "fqglobaldata.h"

#include "platform/settings.h"
#include "shell/app/appdelegate.h"
#include "shell/client/apiclient.h"
#include "shell/client/nullreplace.h"
#include "shell/client/responsestate.h"
#include "shell/kit/resourcedata.h"
#include "shell/models/userinfo.h"

#include <QJsonDocument>

FQGlobalData &FQGlobalData::sharedInstance()
{
    // Left alive at exit, so it is never destroyed after the application object.
    static auto *data = new FQGlobalData;
    return *data;
}

void FQGlobalData::reset()
{
    m_competitionTypes = {};
    m_sports.clear();
    m_sportDict.clear();
    m_provinces = {};
    m_provincesDict.clear();
    m_typeArray = {};
    m_sportsLoaded = false;
    m_sportDictLoaded = false;
}

QJsonArray FQGlobalData::competitionTypeArray()
{
    // An empty result is not remembered as loaded, so the next read asks the resource again.
    if (m_competitionTypes.isEmpty())
        m_competitionTypes = ResourceData::array(QStringLiteral("competition_types.json"));
    return m_competitionTypes;
}

void FQGlobalData::loadSports()
{
    QList<SportType> sports;
    QHash<QString, SportType> dict;
    for (const QJsonValue &v : ResourceData::array(QStringLiteral("sporttypes.json"))) {
        const SportType type = SportType::initWithDict(v);
        sports << type;
        // A type without an identifier stays in the list but cannot be looked up; when an
        // identifier repeats, the last entry wins.
        if (!type.identifierKey().isEmpty())
            dict.insert(type.identifierKey(), type);
    }
    // A favourites load may have set the list already; it is kept.
    if (!m_sportsLoaded)
        m_sports = sports;
    m_sportsLoaded = true;
    m_sportDict = dict;
    m_sportDictLoaded = true;
}

QList<SportType> FQGlobalData::sportArray()
{
    if (!m_sportsLoaded)
        loadSports();
    return m_sports;
}

QHash<QString, SportType> FQGlobalData::sportDict()
{
    if (!m_sportDictLoaded)
        loadSports();
    return m_sportDict;
}

QJsonArray FQGlobalData::provinces()
{
    if (m_provinces.isEmpty()) {
        m_provinces = ResourceData::array(QStringLiteral("provinces.json"));
        m_provincesDict.clear();
        for (const QJsonValue &v : std::as_const(m_provinces)) {
            const QString code = textForKey(v.toObject(), QStringLiteral("code"));
            if (!code.isEmpty())
                m_provincesDict.insert(code, v.toObject());
        }
    }
    return m_provinces;
}

QHash<QString, QJsonObject> FQGlobalData::provincesDict()
{
    // The dictionary has no loader of its own: provinces() builds it together with the array.
    if (m_provinces.isEmpty())
        provinces();
    return m_provincesDict;
}

void FQGlobalData::loadFavoriteSports()
{
    const auto member = AppDelegate::instance().userInfo();
    const QVariantMap parameters{{QStringLiteral("user_id"), QString::number(member ? member->userId() : 0)}};
    APIClient::sharedClient()->requestPath(
        QStringLiteral("get_myfav_sport.php"), parameters,
        [this](const ReplyValue &reply) {
            const ResponseState state = ResponseState::responseStateWithDic(reply);
            const ReplyValue info = objectForKeyNotNull(reply, QStringLiteral("info"));
            // A success without a list is a broken reply: the stored favourites stay.
            if (state.isSuccess() && state.status() != 1 && info.isArray()) {
                Settings &settings = Settings::standard();
                // An empty list is a real answer and clears the stored favourites, whereas a
                // failed or refused reply leaves them.
                if (info.isEmpty())
                    settings.remove(favoritesKey());
                else
                    settings.setValue(favoritesKey(), info.toVariant());
                settings.sync();
            }
            // The rebuild reads the favourites back from the settings, so it has to follow the
            // write above. After a refused reply it works from what was stored before.
            rebuildSportsWithFavorites();
            Q_EMIT favoriteSportsLoaded();
        },
        [this](const APIError &) {
            rebuildSportsWithFavorites();
            Q_EMIT favoriteSportsLoaded();
        },
        this);
}

void FQGlobalData::rebuildSportsWithFavorites()
{
    QList<SportType> sports;
    sports.reserve(128);
    const QVariantList stored = Settings::standard().value(favoritesKey()).toList();
    for (const QVariant &v : stored)
        sports << SportType::initWithDict(QJsonValue::fromVariant(v));
    // Duplicates are kept: two favourites that are also among 30 resource types give a list of 32,
    // with those two in it twice.
    for (const QJsonValue &v : ResourceData::array(QStringLiteral("sporttypes.json")))
        sports << SportType::initWithDict(v);
    // The setter also marks the list as loaded, so a later loadSports() for the dictionary does
    // not overwrite the favourites.
    setSportArray(sports);
}
