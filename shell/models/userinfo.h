#pragma once

#include "shell/client/replyvalue.h"

#include <QString>
#include <QVariant>

#include <array>
#include <memory>

/// The record of the signed-in member: ids, names, body data, the login token, the
/// daily goal, points and the step source code.
///
/// Built from the login (or profile save) reply; the application delegate holds it
/// and archives it in Documents "user_info.plist". A text field that was never set is
/// a null QString (the login token's absence means "no token").
class UserInfo
{
public:
    /// The Documents file of the archived member.
    static QString archiveFileName() { return QStringLiteral("user_info.plist"); }

    UserInfo() = default;
    /// Fills the fields from a reply's member dictionary; missing, null or wrong-typed keys give 0 or null.
    explicit UserInfo(const ReplyValue &dic);
    /// A member from a whole reply: its "info" object, or nullptr when @p reply's "info" is not an object.
    static std::shared_ptr<UserInfo> userInfoWithDic(const ReplyValue &reply);

    /// The archive form (archive keys only; fields without one are not kept).
    QVariantMap encode() const;
    /// A member read back from its archive form; nullptr when @p archived is not one.
    static std::shared_ptr<UserInfo> decode(const QVariant &archived);

    /// The step length in cm: the height truncated to whole cm, times 0.415 (sex not 0)
    /// or 0.413 (sex 0), truncated toward zero.
    int stepSize() const;
    /// Kept for symmetry with the reply; stepSize() ignores it.
    void setStepSize(int value) { m_storedStepSize = value; }

    /// "%.2f (%@)" with the body-mass index and its category.
    static QString bmiByHeight(double heightCm, double weightKg);
    /// The heights (cm) and weights (kg) a record holds beside 0 (not given): the ones
    /// the profile form accepts.
    static constexpr double kLeastHeight = 50;
    static constexpr double kMostHeight = 250;
    static constexpr double kLeastWeight = 10;
    static constexpr double kMostWeight = 300;

    int userId() const { return m_userId; }
    void setUserId(int v) { m_userId = v; }
    QString userName() const { return text(UserName); }
    void setUserName(const QString &v) { setText(UserName, v); }
    QString name() const { return text(Name); }
    void setName(const QString &v) { setText(Name, v); }
    QString nickName() const { return text(NickName); }
    void setNickName(const QString &v) { setText(NickName, v); }
    int isRName() const { return m_isRName; }
    void setIsRName(int v) { m_isRName = v; }
    int score() const { return m_score; }
    void setScore(int v) { m_score = v; }
    int sex() const { return m_sex; }
    void setSex(int v) { m_sex = v; }
    QString birthDay() const { return text(BirthDay); }
    void setBirthDay(const QString &v) { setText(BirthDay, v); }
    int locationId() const { return m_locationId; }
    void setLocationId(int v) { m_locationId = v; }
    QString locationName() const { return text(LocationName); }
    void setLocationName(const QString &v) { setText(LocationName, v); }
    float height() const { return m_height; }
    void setHeight(float v) { m_height = v; }
    float weight() const { return m_weight; }
    void setWeight(float v) { m_weight = v; }
    QString icon() const { return text(Icon); }
    void setIcon(const QString &v) { setText(Icon, v); }
    QString slogan() const { return text(Slogan); }
    void setSlogan(const QString &v) { setText(Slogan, v); }
    int companyId() const { return m_companyId; }
    void setCompanyId(int v) { m_companyId = v; }
    int groupId() const { return m_groupId; }
    void setGroupId(int v) { m_groupId = v; }
    QString groupName() const { return text(GroupName); }
    void setGroupName(const QString &v) { setText(GroupName, v); }
    QString groupLeader() const { return text(GroupLeader); }
    void setGroupLeader(const QString &v) { setText(GroupLeader, v); }
    QString companyName() const { return text(CompanyName); }
    void setCompanyName(const QString &v) { setText(CompanyName, v); }
    int goal() const { return m_goal; }
    void setGoal(int v) { m_goal = v; }
    QString vcode() const { return text(Vcode); }
    void setVcode(const QString &v) { setText(Vcode, v); }
    QString userEmail() const { return text(UserEmail); }
    void setUserEmail(const QString &v) { setText(UserEmail, v); }
    int status() const { return m_status; }
    void setStatus(int v) { m_status = v; }
    QString deviceID() const { return text(DeviceID); }
    void setDeviceID(const QString &v) { setText(DeviceID, v); }
    QString telePhone() const { return text(TelePhone); }
    void setTelePhone(const QString &v) { setText(TelePhone, v); }
    QString prizeTelephone() const { return text(PrizeTelephone); }
    void setPrizeTelephone(const QString &v) { setText(PrizeTelephone, v); }
    bool dsHasUpload() const { return m_dsHasUpload; }
    void setDsHasUpload(bool v) { m_dsHasUpload = v; }
    QString match_avg() const { return text(MatchAvg); }
    void setMatch_avg(const QString &v) { setText(MatchAvg, v); }
    int deviceType() const { return m_deviceType; }
    void setDeviceType(int v) { m_deviceType = v; }

private:
    // The texts, in the order a reply gives them.
    enum Text : unsigned char {
        UserName,
        Name,
        NickName,
        BirthDay,
        LocationName,
        Icon,
        Slogan,
        GroupName,
        GroupLeader,
        CompanyName,
        Vcode,
        UserEmail,
        DeviceID,
        TelePhone,
        PrizeTelephone,
        MatchAvg,
        kTexts
    };
    using Texts = std::array<QString, kTexts>;

    QString text(Text which) const;
    void setText(Text which, const QString &value);
    // The texts copied into one block of this record's own.
    void setTexts(const Texts &texts);

    int m_userId = 0;
    int m_isRName = 0;
    int m_score = 0;
    int m_sex = 0;
    int m_locationId = 0;
    float m_height = 0;
    float m_weight = 0;
    int m_companyId = 0;
    int m_groupId = 0;
    int m_goal = 0;
    int m_status = 0;
    bool m_dsHasUpload = false;
    int m_storedStepSize = 0;
    int m_deviceType = 0;
    // Every text of the record in one block, each followed by a terminator: a list of
    // thousands of members then holds one reference and a few bytes a text per record, not
    // a string of its own for each.
    QString m_texts;
    // Each text's place in m_texts, by Text.
    std::array<ReplyValue::TextPlace, kTexts> m_places{};
};
