/*
 * Checks the lookup tables for sports, competitions and provinces, and how favourite sports are
 * fetched, stored and put in front of the sport list. The data object and the settings are shared
 * by the whole run, so init() clears them before each test. A favourites test prepares a reply on
 * the local test service, calls loadFavorites(), then looks at the sport array or the stored
 * setting. Expected sizes build on the number of sports in the resource file, counted once at the
 * start.
 */
#include "platform/notificationcenter.h"
#include "platform/settings.h"
#include "shell/app/appdelegate.h"
#include "shell/globaldata/fqglobaldata.h"
#include "shell/kit/resourcedata.h"
#include "shell/models/userinfo.h"
#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/testservice.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Replies are set per path, so this must match the path that loadFavoriteSports() asks for.
const QString kFavPath = QStringLiteral("/api/mobile1.0/get_myfav_sport.php");

// Rule 0 marks a success; the tests pass 1 for the reply that forces a new login.
QJsonObject favoritesReply(const QJsonArray &info, int rule = 0)
{
    return {{"info", info}, {"rule", rule}, {"msg", "ok"}};
}

} // namespace

/// The lookup tables and the favourite sports.
class TestGlobalData : public QObject
{
    Q_OBJECT
private:
    // Declared before the service, so it is built first and destroyed last.
    TestEnv m_env;
    TestService m_service;
    int m_resourceSports = 0;

    /// Asks for the favourites and waits until their reply was handled.
    bool loadFavorites()
    {
        FQGlobalData &data = FQGlobalData::sharedInstance();
        // The spy has to exist before the request starts, or an early signal would go uncounted.
        QSignalSpy loaded(&data, &FQGlobalData::favoriteSportsLoaded);
        data.loadFavoriteSports();
        // The request count starts from the clearing in init(), so this helper can succeed once
        // per test: a second call would find two requests. A false result means a timeout, a
        // repeated signal or a wrong number of requests.
        return loaded.wait(int(TestWait::kTimeout.count())) && loaded.size() == 1 && m_service.requests().size() == 1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The service starts first because the next line hands its address to the configuration.
        QVERIFY(m_service.start());
        setTestConfig(m_service.baseUrl());
        auto member = std::make_shared<UserInfo>();
        // favoritesComeFirst() expects this id, as the text 42, in the user_id field of the
        // request.
        member->setUserId(42);
        member->setVcode(QStringLiteral("tok"));
        AppDelegate::instance().setUserInfo(member);
        // Counted straight from the file, past FQGlobalData, so the tests keep an independent
        // number to compare with and still hold when sports are added.
        m_resourceSports = int(ResourceData::array(QStringLiteral("sporttypes.json")).size());
        // Without this, a missing file would give 0 and the size checks could pass on empty lists.
        QVERIFY(m_resourceSports > 10);
    }

    void init()
    {
        // Runs before each data row too, so favourites stored by one row do not reach the next.
        FQGlobalData::sharedInstance().reset();
        Settings::standard().remove(FQGlobalData::favoritesKey());
        m_service.clearRequests();
    }

    void sportDictFirstLoadsBothOnce()
    {
        FQGlobalData &data = FQGlobalData::sharedInstance();
        // The dictionary is read before the array, so it has to load the types by itself. The size
        // check below then shows that the array was not filled twice.
        const auto dict = data.sportDict();
        QCOMPARE(data.sportArray().size(), m_resourceSports);
        QVERIFY(dict.contains(QStringLiteral("101")));
        QCOMPARE(dict.value(QStringLiteral("101")).nameText(), QStringLiteral("散步"));
        QVERIFY(dict.value(QStringLiteral("101")).isLeaf());
        QVERIFY(!dict.value(QStringLiteral("100")).isLeaf());
        QCOMPARE(data.competitionTypeArray().size(), 4);
        QCOMPARE(data.provinces().size(), 31);
        QCOMPARE(data.provincesDict().value(QStringLiteral("110000")).value("name").toString(), QStringLiteral("北京市"));
    }

    void sportTypeFallsBackToType()
    {
        // A JSON null id counts as absent, so type supplies the identifier. The leaf flag may come
        // as the text "1" here or as a number, as in the favourites reply below.
        const SportType type = SportType::initWithDict(QJsonObject{{"id", QJsonValue::Null}, {"type", 12}, {"is_leaf", "1"}});
        QCOMPARE(type.identifierKey(), QStringLiteral("12"));
        QVERIFY(type.identifier().isDouble()); // kept as the JSON gives it
        QVERIFY(type.isLeaf());
        // A value that is not an object still gives a SportType, with an undefined identifier.
        QVERIFY(SportType::initWithDict(QJsonValue(3)).identifier().isUndefined());
    }

    void favoritesComeFirst()
    {
        FQGlobalData &data = FQGlobalData::sharedInstance();
        m_service.setPathReply(kFavPath, TestService::Reply::json(favoritesReply(
            {QJsonObject{{"id", 202}, {"name", "跑步"}, {"is_leaf", 1}}, QJsonObject{{"id", 501}, {"name", "羽毛球"}}})));
        QVERIFY(loadFavorites());
        QCOMPARE(m_service.requests().first().field("user_id"), QStringLiteral("42"));
        const auto sports = data.sportArray();
        // Favourites are added to the file's types and replace none of them, so the array grows by
        // two.
        QCOMPARE(sports.size(), m_resourceSports + 2);
        QCOMPARE(sports.at(0).identifierKey(), QStringLiteral("202"));
        QCOMPARE(sports.at(1).identifierKey(), QStringLiteral("501"));
        QCOMPARE(Settings::standard().value(FQGlobalData::favoritesKey()).toList().size(), 2);
        QCOMPARE(data.sportDict().size(), m_resourceSports); // the resource file's types only
    }

    void emptyFavoritesRemoveTheStoredOnes()
    {
        FQGlobalData &data = FQGlobalData::sharedInstance();
        // Something must be stored beforehand, or the missing key checked below would prove
        // nothing.
        Settings::standard().setValue(FQGlobalData::favoritesKey(), QVariantList{QVariantMap{{"id", 1}}});
        m_service.setPathReply(kFavPath, TestService::Reply::json(favoritesReply({})));
        QVERIFY(loadFavorites());
        // An empty list in a successful reply is a real answer: the member has no favourites. The
        // key itself goes; no empty list is stored.
        QVERIFY(!Settings::standard().contains(FQGlobalData::favoritesKey()));
        QCOMPARE(data.sportArray().size(), m_resourceSports);
    }

    void refusalsKeepTheStoredFavorites_data()
    {
        QTest::addColumn<QByteArray>("kind");
        // The kind picks the reply in the test below. Whatever its shape, the favourite stored
        // earlier has to survive.
        QTest::newRow("rule 1 (forced re-login)") << QByteArray("rule1");
        QTest::newRow("action reply with a code") << QByteArray("code");
        QTest::newRow("garbage") << QByteArray("garbage");
        QTest::newRow("success whose info is no list") << QByteArray("noList");
        QTest::newRow("success without info") << QByteArray("noInfo");
    }
    void refusalsKeepTheStoredFavorites()
    {
        QFETCH(QByteArray, kind);
        FQGlobalData &data = FQGlobalData::sharedInstance();
        Settings::standard().setValue(FQGlobalData::favoritesKey(),
                                      QVariantList{QVariantMap{{"id", 9}, {"name", "old"}}});
        // This reply and the next carry a well-formed list with id 1, so a loader that looked at
        // info alone would overwrite the stored id 9.
        if (kind == "rule1")
            m_service.setPathReply(kFavPath, TestService::Reply::json(favoritesReply({QJsonObject{{"id", 1}}}, 1)));
        else if (kind == "code")
            m_service.setPathReply(kFavPath, TestService::Reply::json({{"code", 0}, {"info", QJsonArray{QJsonObject{{"id", 1}}}}}));
        else if (kind == "noList")
            m_service.setPathReply(kFavPath, TestService::Reply::json({{"info", "none"}, {"rule", 0}}));
        else if (kind == "noInfo")
            m_service.setPathReply(kFavPath, TestService::Reply::json({{"rule", 0}, {"msg", "ok"}}));
        else
            m_service.setPathReply(kFavPath, TestService::Reply::garbage());
        QObject observer;
        // A count rather than a flag, so that a notification posted twice fails as well.
        int loginAgain = 0;
        NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("notification_loginAgain"),
                                                        [&](const Notification &) { ++loginAgain; });
        // The loaded signal is expected after a refusal too; whoever waits for it is not left
        // hanging.
        QVERIFY(loadFavorites());
        QCOMPARE(loginAgain, kind == "rule1" ? 1 : 0);
        const auto sports = data.sportArray();
        QCOMPARE(sports.size(), m_resourceSports + 1);
        // Id 9 is the stored favourite; id 1 would mean the refused list was taken over.
        QCOMPARE(sports.first().identifierKey(), QStringLiteral("9"));
    }

    void brokenResourceReadsEmpty()
    {
        QTemporaryDir dir;
        QFile bad(dir.filePath(QStringLiteral("competition_types.json")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // JSON cut off in the middle, so parsing fails although the file can be opened.
        bad.write("[{\"name\":");
        bad.close();
        // The folder holds just the broken file, so competition types fail on bad JSON while
        // sports and provinces fail on absent files.
        ResourceData::setOverrideFolder(dir.path());
        // init() has dropped the tables, so the reads below go to the override folder and not to
        // what earlier tests loaded.
        FQGlobalData &data = FQGlobalData::sharedInstance();
        QVERIFY(data.competitionTypeArray().isEmpty());
        QVERIFY(data.sportArray().isEmpty());
        QVERIFY(data.provincesDict().isEmpty());
        // The override outlives this test unless it is taken back, and the temporary folder is
        // deleted when the slot ends.
        ResourceData::setOverrideFolder({});
        QCOMPARE(data.competitionTypeArray().size(), 4); // the next read tries again
        QVERIFY(data.sportArray().isEmpty());            // sport types stay as first read
    }
};

KORVANE_TEST_MAIN(TestGlobalData)
#include "tst_globaldata.moc"
