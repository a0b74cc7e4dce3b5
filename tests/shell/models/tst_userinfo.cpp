/*
 * Checks that a member record built from a login reply reads, computes and stores its fields as
 * expected, and that the version reply and the BMI text do too. Slots ending in _data supply the
 * rows for the slot of the same name, and most of those rows are JSON fragments turned into a
 * ReplyValue and handed to UserInfo. The archive tests go through the AppDelegate singleton, which
 * writes user_info.plist and the shared deviceType setting. That state outlives a single test, so
 * init signs the member out before each one and before each data row.
 */
#include "shell/app/appdelegate.h"
#include "shell/client/nullreplace.h"
#include "shell/models/userinfo.h"
#include "shell/models/versioninfo.h"
#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include "platform/archive.h"
#include "platform/documents.h"
#include "platform/settings.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonDocument>
#include <QTest>

namespace {

// Text that parse gives nothing for becomes a default ReplyValue, so a typing slip in a row's JSON
// shows up as missing fields, not as a parse error.
ReplyValue json(const char *text)
{
    return ReplyValue::parse(text).value_or(ReplyValue());
}

// The widget reads the shared settings in its own process: read them from the file afresh.
int widgetDeviceType()
{
    // The fallback of -1 tells a key that was never written from the 0 that signing out leaves
    // there.
    return Settings(Settings::group().filePath()).intValue(QStringLiteral("deviceType"), -1);
}

// Builds the reference member by way of userInfoWithDic. Each call returns a new object, so a test
// can compare an archived member with one the application never held.
std::shared_ptr<UserInfo> fullMember()
{
    // The types are mixed on purpose: score and height are texts, weight is a number, and the
    // phone number is a double too large for a 32-bit int. The step_size of 99 must lose to the
    // value computed from the height.
    const QJsonObject info{
        {"user_id", "10001"}, {"username", "demo"}, {"name", "演示"}, {"nickname", "小步"}, {"isrname", 1},
        {"score", "120"}, {"sex", 1}, {"birthday", "1990-01-01"}, {"location", 110100}, {"height", "172.9"},
        {"weight", 65.5}, {"icon", "12/avatar.png"}, {"company_id", 3}, {"group_id", 11}, {"group_name", "研发组"},
        {"company_name", "示例公司"}, {"goal", 10000}, {"vcode1", "tok-1"}, {"email", "d@example.invalid"},
        {"status", 1}, {"device_id", "ab"}, {"phone", 13800138000.0}, {"ds_has_upload", "1"}, {"step_size", 99},
        {"device_type", 7}};
    const QJsonObject reply{{"info", info}};
    auto member = UserInfo::userInfoWithDic(ReplyValue::fromJson(reply));
    // These three values are not in the reply. The prize telephone has to survive archiving, while
    // the location name and match_avg are expected to be gone afterwards.
    member->setPrizeTelephone(QStringLiteral("13900139000"));
    member->setLocationName(QStringLiteral("北京"));
    member->setMatch_avg(QStringLiteral("88%"));
    return member;
}

} // namespace

class TestUserInfo : public QObject
{
    Q_OBJECT
private:
    // A member of the test object, so it is constructed before initTestCase runs and destroyed
    // after the last slot.
    TestEnv m_env;

private Q_SLOTS:
    void initTestCase()
    {
        // The addresses expected in icon_data begin with this host, so it has to be set before any
        // member's icon is read.
        setTestConfig(QStringLiteral("http://svc.example.invalid"));
    }

    void init()
    {
        // Besides clearing the member in memory, this removes the archive and resets deviceType,
        // so no row sees what an earlier one stored.
        AppDelegate::instance().setUserInfo(nullptr);
    }

    void readsTheLoginReply()
    {
        const auto m = fullMember();
        QVERIFY(m);
        QCOMPARE(m->userId(), 10001);
        QCOMPARE(m->score(), 120);
        QCOMPARE(m->height(), 172.9f);
        QCOMPARE(m->weight(), 65.5f);
        QCOMPARE(m->vcode(), QStringLiteral("tok-1"));
        // The reply holds this as a double. Qt's default number format keeps six significant
        // digits and would give 1.38001e+10, so the digits must be written out in full.
        QCOMPARE(m->telePhone(), QStringLiteral("13800138000"));
        QCOMPARE(m->deviceType(), 7);
        QVERIFY(m->dsHasUpload());
        QCOMPARE(m->stepSize(), 71); // 172 * 0.415, not the reply's 99
    }

    void replyWithoutInfoGivesNoMember()
    {
        // userInfoWithDic takes the whole reply and needs an object under "info". A missing key, a
        // list and a null each give a null pointer, not an empty member.
        QVERIFY(!UserInfo::userInfoWithDic(json(R"({"code":0,"msg":"x"})")));
        QVERIFY(!UserInfo::userInfoWithDic(json(R"({"info":[1,2]})")));
        QVERIFY(!UserInfo::userInfoWithDic(json("{\"info\":null}")));
        // Wrong-typed fields read as zero values rather than failing.
        const UserInfo odd(json(R"({"user_id":[1],"username":{"a":1},"height":"tall","vcode1":null})"));
        // The constructor is given the fields themselves, without the "info" wrapper, and always
        // yields an object, so bad fields have to fall back one by one.
        QCOMPARE(odd.userId(), 0);
        QVERIFY(odd.userName().isNull());
        QCOMPARE(odd.height(), 0.0f);
        QVERIFY(odd.vcode().isNull());
        QCOMPARE(odd.telePhone(), QStringLiteral(""));
    }

    // Every text of a record reads as the reply's value read as a text: a string, a number
    // written out, null for a null or a missing one; beside texts of every other kind, and
    // still so after another text is set and in a copy made before.
    void textsReadAsTheReplyGivesThem_data()
    {
        QTest::addColumn<QByteArray>("value");
        // Each value is a raw JSON fragment, so texts carry their own quotes. The last one holds
        // the six characters of the escape, not a real NUL, so passing it on as a C string does
        // not cut it short.
        for (const char *value : {"\"步行者\"", "\"d@example.invalid\"", "\"\"", "13800138000", "2.5", "true", "null",
                                  "[1]", "{\"a\":1}", "\"a\\u0000b\""})
            QTest::addRow("%s", value) << QByteArray(value);
        // A null byte array means that the key is left out of the reply altogether, which differs
        // from the row holding an empty JSON text.
        QTest::addRow("missing") << QByteArray();
    }
    void textsReadAsTheReplyGivesThem()
    {
        QFETCH(QByteArray, value);
        using Getter = QString (UserInfo::*)() const;
        // Pairs each reply key with its getter, so that the same loops can build the reply and
        // check every text in it.
        const std::pair<const char *, Getter> texts[] = {
            {"username", &UserInfo::userName},   {"name", &UserInfo::name},
            {"nickname", &UserInfo::nickName},   {"group_name", &UserInfo::groupName},
            {"company_name", &UserInfo::companyName}, {"vcode1", &UserInfo::vcode},
            {"email", &UserInfo::userEmail},     {"device_id", &UserInfo::deviceID}};
        // Each text between neighbours of its own, so a place that strays reads another's.
        QByteArray reply = R"({"user_id":7,"icon":"3/a.png",)";
        for (const auto &[key, getter] : texts) {
            if (!value.isNull())
                reply += '"' + QByteArray(key) + "\":" + value + ',';
            // The birthday key is repeated after every text. All the copies are equal, so the
            // result does not depend on which duplicate the parser keeps.
            reply += R"("birthday":"1990-01-01",)";
        }
        // Every earlier piece ends in a comma, so the reply has to close with a field that has
        // none.
        reply += R"("phone":"13800138000"})";
        const ReplyValue read = json(reply.constData());
        // The expected text comes from parsing the value alone in a one-element list and
        // converting it with textValueOf, without building a UserInfo.
        const QString expected = value.isNull() ? QString() : textValueOf(json(("[" + value + "]").constData()).at(0));
        UserInfo member(read);
        QCOMPARE(member.userId(), 7);
        QCOMPARE(member.birthDay(), QStringLiteral("1990-01-01"));
        QCOMPARE(member.telePhone(), QStringLiteral("13800138000"));
        QVERIFY(member.icon().endsWith(QStringLiteral("/3/a.png")));
        for (const auto &[key, getter] : texts) {
            const QString text = (member.*getter)();
            // QString's == treats null and empty as equal, so isNull is compared separately to
            // keep a missing text apart from an empty one.
            QVERIFY2(text == expected && text.isNull() == expected.isNull(), key);
        }
        // The texts never in the reply are null.
        QVERIFY(member.slogan().isNull());
        QVERIFY(member.prizeTelephone().isNull());

        // Copied before the setters run: if the two objects shared storage without detaching, the
        // new nickname would show up here.
        const UserInfo before = member;
        member.setNickName(QStringLiteral("新的"));
        member.setSlogan(QString());
        for (const auto &[key, getter] : texts) {
            const QString was = (before.*getter)();
            QVERIFY2(was == expected && was.isNull() == expected.isNull(), key);
            // Only the nickname was replaced, so every other text must still read as the reply
            // gave it, even though the new value may differ in length from the old.
            if (getter != &UserInfo::nickName) {
                const QString kept = (member.*getter)();
                QVERIFY2(kept == expected && kept.isNull() == expected.isNull(), key);
            }
        }
        QCOMPARE(member.nickName(), QStringLiteral("新的"));
        QCOMPARE(member.birthDay(), QStringLiteral("1990-01-01"));
        QCOMPARE(member.telePhone(), QStringLiteral("13800138000"));
        QVERIFY(member.slogan().isNull());
    }

    // A height, a weight and a birthday are kept only as the profile can show them: a
    // height of 50 to 250 cm, a weight of 10 to 300 kg (0 for either: not given), a
    // birthday that is a real day or the service's "0000-00-00" of none. Anything else is
    // not given: the profile shows its prompt, never "infcm", "-5.0 kg" or "abc".
    void memberFigures_data()
    {
        // One value goes into score, height, weight and birthday alike, and each column holds what
        // that field makes of it. For example, 20 is below the least height but is a valid weight
        // and balance.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<float>("height");
        QTest::addColumn<float>("weight");
        QTest::addColumn<QString>("birthday");
        QTest::addColumn<int>("points"); // a balance from 0 to int's largest, else 0
        const QString none = QStringLiteral("0000-00-00");
        QTest::newRow("in range") << QByteArray("170.5") << 170.5f << 170.5f << none << 0; // no whole balance
        QTest::newRow("as a text") << QByteArray(R"("60")") << 60.0f << 60.0f << none << 60;
        QTest::newRow("a height too short, a weight") << QByteArray("20") << 0.0f << 20.0f << none << 20;
        QTest::newRow("zero: not given") << QByteArray("0") << 0.0f << 0.0f << none << 0;
        QTest::newRow("a day") << QByteArray(R"("1990-02-28")") << 0.0f << 0.0f << "1990-02-28" << 0;
        QTest::newRow("no such day") << QByteArray(R"("1990-02-30")") << 0.0f << 0.0f << none << 0;
        QTest::newRow("a leap day") << QByteArray(R"("2000-02-29")") << 0.0f << 0.0f << "2000-02-29" << 0;
        // 1900 is divisible by 100 but not by 400, so it has no 29 February, whereas 2000 has one.
        QTest::newRow("no leap day") << QByteArray(R"("1900-02-29")") << 0.0f << 0.0f << none << 0;
        QTest::newRow("other marks") << QByteArray(R"("1990/02/28")") << 0.0f << 0.0f << none << 0;
        // A general number parser accepts a leading plus, so the year has to be checked digit by
        // digit.
        QTest::newRow("a sign") << QByteArray(R"("+990-02-28")") << 0.0f << 0.0f << none << 0;
        // The full-width 8 counts as a digit to Unicode-aware tests such as QChar::isDigit, yet
        // only the ASCII digits may pass.
        QTest::newRow("a wide digit") << QByteArray(R"("1990-02-２8")") << 0.0f << 0.0f << none << 0;
        // The characters just past the digits and just before them.
        QTest::newRow("a colon for a digit") << QByteArray(R"("199:-01-01")") << 0.0f << 0.0f << none << 0;
        QTest::newRow("a slash for a digit") << QByteArray(R"("1990-01-0/")") << 0.0f << 0.0f << none << 0;
        QTest::newRow("year 0") << QByteArray(R"("0000-01-01")") << 0.0f << 0.0f << none << 0;
        QTest::newRow("none") << QByteArray(R"("0000-00-00")") << 0.0f << 0.0f << none << 0;
        QTest::newRow("negative") << QByteArray("-5") << 0.0f << 0.0f << none << 0;
        QTest::newRow("10^15") << QByteArray("1000000000000000") << 0.0f << 0.0f << none << 0;
        QTest::newRow("1e300") << QByteArray("1e300") << 0.0f << 0.0f << none << 0;
        QTest::newRow("abc") << QByteArray(R"("abc")") << 0.0f << 0.0f << none << 0;
        QTest::newRow("12abc") << QByteArray(R"("12abc")") << 0.0f << 0.0f << none << 0;
        // The text is 10,485,760 ones: digits throughout, but far beyond every range, so each
        // field falls back.
        QTest::newRow("a 10 MB text") << "\"" + QByteArray(10 << 20, '1') + "\"" << 0.0f << 0.0f << none << 0;
        QTest::newRow("an object") << QByteArray(R"({"a":1})") << 0.0f << 0.0f << none << 0;
    }
    void memberFigures()
    {
        QFETCH(QByteArray, value);
        QFETCH(float, height);
        QFETCH(float, weight);
        QFETCH(QString, birthday);
        QFETCH(int, points);
        // The value is spliced in unquoted, so a row decides for itself whether the fields receive
        // a number, a text or an object.
        const QByteArray reply = "{\"user_id\":1,\"score\":" + value + ",\"height\":" + value + ",\"weight\":" + value
                                 + ",\"birthday\":" + value + "}";
        const UserInfo member(json(reply.constData()));
        QCOMPARE(member.height(), height);
        QCOMPARE(member.weight(), weight);
        QCOMPARE(member.birthDay(), birthday);
        QCOMPARE(member.score(), points);
    }

    // A birthday is kept exactly when it is a day QDate takes: every month's last days, the
    // leap years' rules and the years without a 0.
    void birthdaysAreTheDaysQDateTakes()
    {
        // The list mixes leap years (4, 400, 2000, 2024) with century years that are not (100,
        // 1900), and includes year 0, which QDate does not have.
        for (const int year : {0, 1, 4, 100, 400, 1900, 1990, 2000, 2023, 2024, 9999}) {
            // Months 0 and 13 and days 0 and 32 lie just outside the calendar, so both edges are
            // tried. In all, 11 years by 14 months by 33 days make 5082 members.
            for (int month = 0; month <= 13; ++month) {
                for (int day = 0; day <= 32; ++day) {
                    const QString text = QString::asprintf("%04d-%02d-%02d", year, month, day);
                    const UserInfo member(json(("{\"user_id\":1,\"birthday\":\"" + text.toLatin1() + "\"}").constData()));
                    // QDate decides what is a real day, so the expected result does not come from
                    // a second set of calendar rules written here.
                    const bool real = QDate::fromString(text, u"yyyy-MM-dd").isValid();
                    QCOMPARE(member.birthDay(), real ? text : QStringLiteral("0000-00-00"));
                }
            }
        }
    }

    void icon_data()
    {
        // Paths starting with 12, 3 or 7 are joined to the image address. Those starting with a
        // letter or a zero, full addresses included, give an empty text.
        QTest::addColumn<QByteArray>("info");
        QTest::addColumn<QString>("icon");
        QTest::newRow("relative path") << QByteArray(R"({"icon":"12/avatar.png"})")
                                       << "http://svc.example.invalid/zrt_img/12/avatar.png";
        QTest::newRow("starts with a letter") << QByteArray(R"({"icon":"avatar.png"})") << "";
        QTest::newRow("full address") << QByteArray("{\"icon\":\"http://cdn.example.invalid/a.png\"}") << "";
        QTest::newRow("starts with zero") << QByteArray(R"({"icon":"0/a.png"})") << "";
        // The number is read as the text "7" first and then treated like any other path.
        QTest::newRow("number") << QByteArray(R"({"icon":7})") << "http://svc.example.invalid/zrt_img/7";
        QTest::newRow("among texts") << QByteArray(R"({"name":"步行者","icon":"3/头像.png","group_name":"研发组"})")
                                     << "http://svc.example.invalid/zrt_img/3/头像.png";
        QTest::newRow("missing") << QByteArray("{}") << "";
        QTest::newRow("null") << QByteArray(R"({"icon":null})") << "";
    }

    void icon()
    {
        QFETCH(QByteArray, info);
        QFETCH(QString, icon);
        QCOMPARE(UserInfo(json(info.constData())).icon(), icon);
    }

    void stepSize_data()
    {
        QTest::addColumn<float>("height");
        QTest::addColumn<int>("sex");
        QTest::addColumn<int>("stepSize");
        QTest::newRow("150.9 cm, sex 1") << 150.9f << 1 << 62; // 150 * 0.415 = 62.25
        // This row shows that the height is cut to whole centimetres first: 150.9 * 0.413 would be
        // 62.32 and give 62. It also shows that the product is cut, not rounded, since 61.95 gives
        // 61.
        QTest::newRow("150.9 cm, sex 0") << 150.9f << 0 << 61; // 150 * 0.413 = 61.95
        QTest::newRow("sex 2 takes the larger factor") << 150.9f << 2 << 62;
        QTest::newRow("no height") << 0.0f << 1 << 0;
        // No int can hold 1e30, and converting such a float is undefined in C++, so the expected
        // answer is a plain 0.
        QTest::newRow("absurd height") << 1e30f << 1 << 0;
        QTest::newRow("negative height") << -170.0f << 1 << 0;
    }

    void stepSize()
    {
        QFETCH(float, height);
        QFETCH(int, sex);
        QFETCH(int, stepSize);
        UserInfo m;
        m.setHeight(height);
        m.setSex(sex);
        m.setStepSize(500); // stored, never used
        QCOMPARE(m.stepSize(), stepSize);
    }

    void archiveRoundTrip()
    {
        auto &app = AppDelegate::instance();
        QVERIFY(app.setUserInfo(fullMember()));
        QVERIFY(Documents::exists(QStringLiteral("user_info.plist")));
        QCOMPARE(widgetDeviceType(), 7);
        const auto archived = Archive::readFile(Documents::path(QStringLiteral("user_info.plist")));
        QVERIFY(archived);
        // The archive holds the computed step size, 172 * 0.415 cut to 71, and not the 99 that
        // came with the reply.
        QCOMPARE(archived->toMap().value(QStringLiteral("step_size")).toInt(), 71);

        // A new launch: nothing in memory, the archive read back.
        const QByteArray bytes = *Documents::read(QStringLiteral("user_info.plist"));
        // Signing out also deletes the file, which is why its bytes were read beforehand and are
        // written back next. With nothing in memory, userInfo() then has to decode the archive.
        app.setUserInfo(nullptr);
        QVERIFY(Documents::write(QStringLiteral("user_info.plist"), bytes));
        const auto back = app.userInfo();
        QVERIFY(back);
        const auto m = fullMember();
        QCOMPARE(back->userId(), m->userId());
        QCOMPARE(back->userName(), m->userName());
        QCOMPARE(back->nickName(), m->nickName());
        QCOMPARE(back->height(), m->height());
        QCOMPARE(back->weight(), m->weight());
        QCOMPARE(back->icon(), m->icon());
        QCOMPARE(back->groupName(), m->groupName());
        QCOMPARE(back->vcode(), m->vcode());
        QCOMPARE(back->deviceType(), 7);
        QCOMPARE(back->dsHasUpload(), true);
        QCOMPARE(back->telePhone(), QStringLiteral("13800138000"));
        QCOMPARE(back->prizeTelephone(), QStringLiteral("13900139000"));
        QCOMPARE(back->stepSize(), 71);
        // Fields without an archive key are not kept.
        QVERIFY(back->locationName().isNull());
        QVERIFY(back->match_avg().isNull());
    }

    void memberWithoutTokenStaysWithoutOne()
    {
        auto member = std::make_shared<UserInfo>();
        member->setUserId(5);
        // The application shares this very object, so the encoding below would show a token if
        // making the member current had filled one in.
        AppDelegate::instance().setUserInfo(member);
        const auto decoded = UserInfo::decode(member->encode());
        QVERIFY(decoded);
        // Checks for null and not merely for empty, so a missing token must not come back from the
        // archive as an empty text.
        QVERIFY(decoded->vcode().isNull());
    }

    void signingOutRemovesTheArchive()
    {
        auto &app = AppDelegate::instance();
        // init has already signed out, so a member has to be stored first for there to be an
        // archive to remove and a device type of 7 to reset.
        app.setUserInfo(fullMember());
        QVERIFY(app.setUserInfo(nullptr));
        QVERIFY(!Documents::exists(QStringLiteral("user_info.plist")));
        QCOMPARE(widgetDeviceType(), 0);
        QVERIFY(!app.userInfo());
    }

    void corruptArchiveMeansSignedOut_data()
    {
        QTest::addColumn<QByteArray>("content");
        // A valid archive of a full member, from which the truncated and the altered rows are cut.
        const QByteArray good = Archive::encode(fullMember()->encode());
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("not an archive") << QByteArray("<?xml version=\"1.0\"?><plist/>");
        QTest::newRow("truncated") << good.left(good.size() / 2);
        QTest::newRow("one byte flipped in the header") << QByteArray(good).replace(0, 1, "X");
        // This row and the next are well-formed archives with the wrong content, so they must be
        // turned down for what they hold. A map with nothing but a user_id is not enough to make a
        // member.
        QTest::newRow("archive of a list") << Archive::encode(QVariantList{1, 2});
        QTest::newRow("archive of another map") << Archive::encode(QVariantMap{{"user_id", 1}});
    }

    void corruptArchiveMeansSignedOut()
    {
        QFETCH(QByteArray, content);
        QVERIFY(Documents::write(QStringLiteral("user_info.plist"), content));
        // init left no member in memory, so this call has to go to the file just written, and must
        // give null for it.
        QVERIFY(!AppDelegate::instance().userInfo());
    }

    void bmi()
    {
        // Height is in centimetres and weight in kilograms: 65 / 1.7² is 22.49, and 100 / 1.6² is
        // 39.0625, shown as 39.06. The label after the figure depends on the range it falls in.
        QCOMPARE(UserInfo::bmiByHeight(170, 65), QStringLiteral("22.49 (适合)"));
        QCOMPARE(UserInfo::bmiByHeight(160, 100), QStringLiteral("39.06 (非常肥胖)"));
    }

    void versionInfo()
    {
        const auto v = VersionInfo::versionInfoWithDic(json("{\"info\":{\"latest_version\":\"2.3.1\","
                                                             "\"release_notes\":\"修复\",\"enforce_update\":\"1\","
                                                             "\"update_url\":\"https:/" "/x.example/a\"}}"));
        QVERIFY(v);
        QCOMPARE(v->latestVersion, QStringLiteral("2.3.1"));
        QCOMPARE(v->releaseNotes, QStringLiteral("修复"));
        // The reply gives this flag as the text "1", which has to read as true.
        QVERIFY(v->enforceUpdate);
        QCOMPARE(v->updateURL, QStringLiteral("https://x.example/a"));
        QVERIFY(!VersionInfo::versionInfoWithDic(json("[1,2]")));
        // Unlike a member, version information is still created when "info" is null, with empty
        // values and no forced update. Only a reply that is not an object, such as the list above,
        // gives null.
        const auto empty = VersionInfo::versionInfoWithDic(json("{\"info\":null}"));
        QVERIFY(empty && !empty->enforceUpdate && empty->latestVersion.isEmpty());
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the code moc generates for it has to be included
// here, after the class is complete.
KORVANE_TEST_GUILESS_MAIN(TestUserInfo)
#include "tst_userinfo.moc"
