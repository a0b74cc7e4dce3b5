/*
 * Tests the rules behind the account forms by calling them directly, with no screen and no
 * service. The check functions return the notice to show, and an empty string means that the input
 * passed; their data rows fix the limits and also which fault is named first when there are
 * several. Request builders are judged by the field map they return, replies by the outcome they
 * lead to, and the region choice by stepping through a small area list. The remembered password is
 * the one input that comes from storage, so its test resets the data for each row.
 */
#include "platform/config.h"
#include "shell/account/accountforms.h"
#include "shell/account/profileform.h"
#include "shell/account/regionchoice.h"
#include "shell/client/fieldcipher.h"
#include "shell/models/userinfo.h"
#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QTest>

namespace {

// Builds a reply value from JSON written in the test, so that an outcome can be judged without
// sending a request.
ReplyValue reply(const QJsonObject &object)
{
    return ReplyValue::fromJson(object);
}

// Undoes the field cipher and returns the digest beneath it, which the tests compare with
// passwordDigest() of the plain password.
QString decipheredDigest(const QVariantMap &fields, const QString &key)
{
    return decipherField(fields.value(key).toString());
}

// Two provinces with two cities each and a third with none. Codes are given sometimes as numbers
// and sometimes as strings, so the region choice has to match 2 with "2". The cities of the two
// provinces alternate, so it has to filter the list and cannot take a run of neighbours.
AreaList sampleArea()
{
    AreaList area;
    area.provinces = {QJsonObject{{"name", "甲省"}, {"code", 1}}, QJsonObject{{"name", "乙省"}, {"code", "2"}},
                      QJsonObject{{"name", "丙省"}, {"code", 3}}};
    area.allCities = {QJsonObject{{"name", "甲一"}, {"code", 11}, {"provincecode", 1}},
                      QJsonObject{{"name", "乙一"}, {"code", "21"}, {"provincecode", "2"}},
                      QJsonObject{{"name", "甲二"}, {"code", 12}, {"provincecode", "1"}},
                      QJsonObject{{"name", "乙二"}, {"code", 22}, {"provincecode", 2}}};
    return area;
}

} // namespace

/// The check orders and request fields of the account forms, and the region choice.
class TestAccountForms : public QObject
{
    Q_OBJECT
private:
    TestEnv m_env;

private Q_SLOTS:
    // The config is set once before any test runs. Nothing has to answer at this address, as the
    // replies judged here are built in place.
    void initTestCase() { setTestConfig(QStringLiteral("http://127.0.0.1:9")); }

    void registerCheckOrder_data()
    {
        // The rows fill in the fields from left to right, and the notice moves on with them. The
        // contact row also has a phone of two characters, which must not be named yet. The last
        // two rows put the phone limit at ten characters and show that letters are accepted.
        QTest::addColumn<QStringList>("input"); // name, region, contact, phone
        QTest::addColumn<QString>("notice");
        QTest::newRow("all empty: the name first") << QStringList{"", "", "", ""} << "请输入机构全称";
        QTest::newRow("region") << QStringList{"机构", "", "", ""} << "请输入所在地域";
        QTest::newRow("contact") << QStringList{"机构", "北京市 北京市", "", "12"} << "请输入联系人";
        QTest::newRow("phone empty") << QStringList{"机构", "北京市 北京市", "张三", ""} << "请输入联系电话";
        QTest::newRow("nine characters") << QStringList{"机构", "北京市 北京市", "张三", "123456789"} << "电话格式不正确";
        QTest::newRow("ten characters pass, no other pattern")
            << QStringList{"机构", "北京市 北京市", "张三", "abcdefghij"} << "";
    }
    void registerCheckOrder()
    {
        QFETCH(QStringList, input);
        QFETCH(QString, notice);
        QCOMPARE(AccountForms::registerCheck(input[0], input[1], input[2], input[3]), notice);
    }

    void newPasswordCheck_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("notice");
        // Lengths 5 and 19 are refused and 6 is accepted. abc12! has an accepted length, so only
        // its symbol can fail it. In the row with the malformed repeat the two entries also
        // differ, and the format notice has to win over the mismatch.
        QTest::newRow("five") << "abc12" << "abc12" << "密码格式不正确";
        QTest::newRow("nineteen") << "abcdefghij123456789" << "abcdefghij123456789" << "密码格式不正确";
        QTest::newRow("symbol") << "abc12!" << "abc12!" << "密码格式不正确";
        QTest::newRow("repeat malformed") << "abc123" << "abc" << "密码格式不正确";
        QTest::newRow("differ") << "abc123" << "abc124" << "密码不一致";
        QTest::newRow("good") << "abc123" << "abc123" << "";
    }
    void newPasswordCheck()
    {
        QFETCH(QString, password);
        QFETCH(QString, repeat);
        QFETCH(QString, notice);
        QCOMPARE(AccountForms::newPasswordCheck(password, repeat), notice);
    }

    void changePasswordCheckOrder_data()
    {
        QTest::addColumn<bool>("remembered");
        QTest::addColumn<QStringList>("input"); // current, new, repeat
        QTest::addColumn<QString>("notice");
        // The current password typed here is the one other rows remember, but with nothing stored
        // there is nothing to match it against, so it is refused.
        QTest::newRow("nothing remembered") << false << QStringList{"old123", "new123", "new123"} << "当前密码不正确";
        QTest::newRow("wrong current") << true << QStringList{"old124", "new123", "new123"} << "当前密码不正确";
        // The repeat x is both malformed and different, so this row fails if either of those is
        // tested before the rule that the new password must differ from the current one.
        QTest::newRow("same as current, before the format") << true << QStringList{"old123", "old123", "x"} << "新旧密码不能一致！";
        QTest::newRow("new malformed") << true << QStringList{"old123", "new", "new"} << "密码格式不正确！";
        QTest::newRow("repeat malformed") << true << QStringList{"old123", "new123", "n!"} << "密码格式不正确！";
        QTest::newRow("differ") << true << QStringList{"old123", "new123", "new124"} << "新密码输入不一致";
        QTest::newRow("good") << true << QStringList{"old123", "new123", "new123"} << "";
    }
    void changePasswordCheckOrder()
    {
        QFETCH(bool, remembered);
        QFETCH(QStringList, input);
        QFETCH(QString, notice);
        // Each row starts from reset data, so a password remembered by one row cannot reach the
        // next.
        m_env.resetData();
        if (remembered)
            QVERIFY(AccountForms::rememberPassword(QStringLiteral("old123")));
        QCOMPARE(AccountForms::changePasswordCheck(input[0], input[1], input[2]), notice);
    }

    void passwordFieldsTravelAsCipheredDigests()
    {
        const QVariantMap reset = AccountForms::resetPasswordFields(QStringLiteral("email"), QStringLiteral("a@b.cn"),
                                                                    QStringLiteral("8888"), QStringLiteral("new123"),
                                                                    QStringLiteral("new123"));
        QCOMPARE(reset.value("func").toString(), QStringLiteral("reset_password"));
        QCOMPARE(reset.value("email").toString(), QStringLiteral("a@b.cn"));
        QCOMPARE(reset.value("token").toString(), QStringLiteral("8888"));
        // The password and its confirmation are both sent as a cipher over a digest. The test
        // deciphers them first, so it does not depend on what the ciphered text looks like.
        QCOMPARE(decipheredDigest(reset, "password"), passwordDigest(QStringLiteral("new123")));
        QCOMPARE(decipheredDigest(reset, "password_confirmation"), passwordDigest(QStringLiteral("new123")));

        const QVariantMap change = AccountForms::changePasswordFields(42, QStringLiteral("tok"), QStringLiteral("old123"),
                                                                     QStringLiteral("new123"), QStringLiteral("new123"));
        // QVariantMap returns its keys sorted, so the expected list is alphabetical. Comparing the
        // whole list also catches a field too many, while params is checked only for being
        // present.
        QCOMPARE(change.keys(), (QStringList{"func", "old_password", "params", "password", "password_confirmation",
                                             "user_id", "vcode"}));
        QCOMPARE(change.value("user_id").toString(), QStringLiteral("42"));
        QCOMPARE(decipheredDigest(change, "old_password"), passwordDigest(QStringLiteral("old123")));
        QCOMPARE(decipheredDigest(change, "password"), passwordDigest(QStringLiteral("new123")));
    }

    void codeFieldsFollowTheAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("sendFunc");
        QTest::addColumn<QString>("kind");
        QTest::newRow("phone") << "13812345678" << "send_code_sms" << "phone";
        QTest::newRow("email") << "me@mail.cn" << "send_code_email" << "email";
    }
    void codeFieldsFollowTheAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, sendFunc);
        QFETCH(QString, kind);
        // The form of the address decides two things: which function is asked to send the code,
        // and the key the address travels under. Verifying has to use that same key.
        const QVariantMap send = AccountForms::sendCodeFields(address);
        QCOMPARE(send.value("func").toString(), sendFunc);
        QCOMPARE(send.value(kind).toString(), address);
        const QVariantMap verify = AccountForms::verifyCodeFields(address, QStringLiteral("1234"));
        QStringList expected{"func", kind, "token"};
        // The place of kind in the order depends on the row: phone sorts after func, but email
        // sorts before it. Without sorting, the email row would not match keys().
        expected.sort();
        QCOMPARE(verify.keys(), expected);
        QCOMPARE(verify.value(kind).toString(), address);
    }

    void profileSaveCheckOrder_data()
    {
        QTest::addColumn<QStringList>("input"); // nickname, sex, weight, height
        QTest::addColumn<QString>("notice");
        // Blanks around the nickname do not count: this input is four characters long but only one
        // after trimming.
        QTest::newRow("one character and blanks") << QStringList{" a  ", "男", "", ""} << "昵称只允许2-16个字符";
        QTest::newRow("seventeen") << QStringList{"abcdefghijklmnopq", "男", "", ""} << "昵称只允许2-16个字符";
        QTest::newRow("sixteen pass") << QStringList{"abcdefghijklmnop", "男", "", ""} << "";
        // Weight 5 is out of range as well, so getting the sex notice proves that the sex is
        // checked first.
        QTest::newRow("sex unknown, before the weight") << QStringList{"ab", "", "5", ""} << "性别填写错误";
        // Both ends of the weight range belong to it: 10 and 300 pass, while 9.9 and 300.1 fail.
        // An empty weight or height passes as not given, but letters fail with the range notice.
        QTest::newRow("weight 9.9") << QStringList{"ab", "女", "9.9", ""} << "体重超出范围10-300kg";
        QTest::newRow("weight 10") << QStringList{"ab", "女", "10", ""} << "";
        QTest::newRow("weight 300") << QStringList{"ab", "女", "300", ""} << "";
        QTest::newRow("weight 300.1") << QStringList{"ab", "女", "300.1", ""} << "体重超出范围10-300kg";
        QTest::newRow("weight letters") << QStringList{"ab", "女", "abc", ""} << "体重超出范围10-300kg";
        QTest::newRow("height 49, after the weight") << QStringList{"ab", "女", "60", "49"} << "身高超出范围50-250cm";
        QTest::newRow("height 50") << QStringList{"ab", "女", "", "50"} << "";
        QTest::newRow("height 250") << QStringList{"ab", "女", "", "250"} << "";
    }
    void profileSaveCheckOrder()
    {
        QFETCH(QStringList, input);
        QFETCH(QString, notice);
        QCOMPARE(ProfileForm::saveCheck(input[0], input[1], input[2], input[3]), notice);
    }

    void nicknameCap_data()
    {
        // A character of four UTF-8 bytes becomes a surrogate pair in a QString, so it takes up
        // two QChars.
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // The expected texts fit a limit of 16 QChars for pure ASCII and 8 once another character
        // is present. 中文abcd takes 6, so the first emoji fills the 8 and the second is dropped
        // whole. 中文abc with an emoji takes 7, which leaves room for x but not y.
        QTest::newRow("ninth character of a Chinese name") << "跑步达人跑步达人a" << "跑步达人跑步达人";
        QTest::newRow("ASCII up to 16") << "abcdefghijklmnopq" << "abcdefghijklmnop";
        QTest::newRow("ASCII 16 kept") << "abcdefghijklmnop" << "abcdefghijklmnop";
        QTest::newRow("emoji across the cut") << (QStringLiteral("中文abcd") + emoji + emoji) << (QStringLiteral("中文abcd") + emoji);
        QTest::newRow("emoji whole at the cut") << (QStringLiteral("中文abc") + emoji + QStringLiteral("xy")) << (QStringLiteral("中文abc") + emoji + QStringLiteral("x"));
    }
    void nicknameCap()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(ProfileForm::cappedNickname(typed), kept);
    }

    void saveFieldsAndReplies()
    {
        ProfileForm::Values values;
        values.nickname = QStringLiteral("  小明 ");
        values.isrname = true;
        values.sexText = QStringLiteral("女");
        // An empty weight has to go out as an empty string; turning it into a number first would
        // send 0 as if the member had entered it.
        values.weightText = QStringLiteral("");
        values.heightText = QStringLiteral("172");
        values.birthday = QStringLiteral("0000-00-00");
        values.cityCode = 110100;
        const QVariantMap fields = ProfileForm::saveFields(42, QStringLiteral("tok"), values);
        QCOMPARE(fields.keys(), (QStringList{"birthday", "func", "height", "isrname", "location", "nickname", "sex",
                                             "user_id", "vcode", "weight"}));
        QCOMPARE(fields.value("nickname").toString(), QStringLiteral("小明"));
        QCOMPARE(fields.value("sex").toString(), QStringLiteral("0"));
        QCOMPARE(fields.value("isrname").toString(), QStringLiteral("1"));
        QCOMPARE(fields.value("weight").toString(), QStringLiteral(""));
        QCOMPARE(fields.value("birthday").toString(), QStringLiteral("0000-00-00"));
        QCOMPARE(fields.value("location").toString(), QStringLiteral("110100"));

        using O = ProfileForm::SaveOutcome;
        // rule 1 forces a new login even when the reply has an info object or code 1. With rule 0
        // an info object holding the member counts as saved, but an info that is plain text is
        // unusable. Code 0 without a rule is an ordinary refusal.
        QCOMPARE(ProfileForm::saveOutcome(reply({{"info", QJsonObject{{"user_id", 42}}}, {"rule", 0}})), O::Saved);
        QCOMPARE(ProfileForm::saveOutcome(reply({{"info", QJsonObject{}}, {"rule", 1}, {"msg", "x"}})), O::ForcedRelogin);
        QCOMPARE(ProfileForm::saveOutcome(reply({{"code", 1}, {"rule", 1}})), O::ForcedRelogin);
        QCOMPARE(ProfileForm::saveOutcome(reply({{"code", 0}, {"msg", "no"}})), O::Refused);
        QCOMPARE(ProfileForm::saveOutcome(reply({{"info", "broken"}, {"rule", 0}})), O::Unusable);
    }

    void leaveCheckOrder()
    {
        UserInfo member;
        member.setNickName(QStringLiteral("小明"));
        member.setSex(1);
        member.setHeight(172);
        member.setWeight(60.5f);
        member.setBirthDay(QStringLiteral("0000-00-00"));
        member.setLocationName(QStringLiteral("去设置"));
        ProfileForm::Values same;
        same.nickname = QStringLiteral("小明");
        same.sexText = QStringLiteral("男");
        same.heightText = QStringLiteral("172");
        same.weightText = QStringLiteral("60.5");
        same.birthday = QStringLiteral("0000-00-00");
        using L = ProfileForm::LeaveCheck;
        // The values agree with the member record in both calls, so the second argument alone
        // turns the result from Unchanged to Changed.
        QCOMPARE(ProfileForm::leaveCheck(member, false, same, QStringLiteral("去设置")), L::Unchanged);
        QCOMPARE(ProfileForm::leaveCheck(member, true, same, QStringLiteral("去设置")), L::Changed);
        ProfileForm::Values v = same;
        v.sexText = QString();
        QCOMPARE(ProfileForm::leaveCheck(member, false, v, QStringLiteral("去设置")), L::BadSex);
        v.nickname = QStringLiteral("小明 "); // the nickname is compared untrimmed, before the sex
        QCOMPARE(ProfileForm::leaveCheck(member, false, v, QStringLiteral("去设置")), L::Changed);
        v = same;
        // Weights are compared as numbers: 60.50 differs from 60.5 as text but is no change.
        v.weightText = QStringLiteral("60.50");
        QCOMPARE(ProfileForm::leaveCheck(member, false, v, QStringLiteral("去设置")), L::Unchanged);
        QCOMPARE(ProfileForm::leaveCheck(member, false, same, QStringLiteral("北京市 北京市")), L::Changed);

        // Stored values finer than the fields show them: left alone, nothing changed.
        member.setHeight(172.5f);
        member.setWeight(65.25f);
        v = same;
        // The fields are filled from the stored 172.5 and 65.25 through the display functions,
        // which may drop digits. Text the member has not touched must count as unchanged, so it
        // cannot simply be parsed and compared with the stored value.
        v.heightText = ProfileForm::shownHeight(member.height());
        v.weightText = ProfileForm::shownWeight(member.weight());
        QCOMPARE(ProfileForm::leaveCheck(member, false, v, QStringLiteral("去设置")), L::Unchanged);
        v.heightText = QStringLiteral("174");
        QCOMPARE(ProfileForm::leaveCheck(member, false, v, QStringLiteral("去设置")), L::Changed);
    }

    void regionChoiceKeepsOneBlank()
    {
        RegionChoice region;
        region.load(sampleArea());
        region.startAtFirst();
        QCOMPARE(region.text(), QStringLiteral("甲省 甲一"));
        QCOMPARE(region.rowCount(1), 2);
        QVERIFY(region.chooseProvince(1));
        region.chooseCity(0);
        // The second city has to replace the first. The text becomes 乙省 乙二 with one blank and does
        // not grow into 乙省 乙一 乙二.
        region.chooseCity(1);
        QCOMPARE(region.text(), QStringLiteral("乙省 乙二"));
        // The sample gives this city's code as a number and its province's code as a string, and
        // both come out as integers.
        QCOMPARE(region.cityCode, qint64(22));
        QCOMPARE(region.provinceCode, qint64(2));

        QVERIFY(!region.chooseProvince(2)); // no cities: name taken, codes kept
        QCOMPARE(region.cityCode, qint64(22));
        // The city column is empty while the codes still name the earlier city, so the false from
        // chooseProvince() is what tells a caller that this province offers no city.
        QCOMPARE(region.rowCount(1), 0);

        // Fills the city column from 甲省 again, whatever province was chosen last. Row 1 is then
        // 甲二, which stands third in the sample and is tied to its province by the string "1".
        region.resetCitiesToFirstProvince();
        QCOMPARE(region.title(1, 1), QStringLiteral("甲二"));
    }
};

KORVANE_TEST_MAIN(TestAccountForms)
#include "tst_accountforms.moc"
