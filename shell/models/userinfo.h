#pragma once

#include "shell/client/replyvalue.h"

#include <QString>
#include <QVariant>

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
    QString userName() const { return m_userName; }
    void setUserName(const QString &v) { m_userName = v; }
    QString name() const { return m_name; }
    void setName(const QString &v) { m_name = v; }
    QString nickName() const { return m_nickName; }
    void setNickName(const QString &v) { m_nickName = v; }
    int isRName() const { return m_isRName; }
    void setIsRName(int v) { m_isRName = v; }
    int score() const { return m_score; }
    void setScore(int v) { m_score = v; }
    int sex() const { return m_sex; }
    void setSex(int v) { m_sex = v; }
    QString birthDay() const { return m_birthDay; }
    void setBirthDay(const QString &v) { m_birthDay = v; }
    int locationId() const { return m_locationId; }
    void setLocationId(int v) { m_locationId = v; }
    QString locationName() const { return m_locationName; }
    void setLocationName(const QString &v) { m_locationName = v; }
    float height() const { return m_height; }
    void setHeight(float v) { m_height = v; }
    float weight() const { return m_weight; }
    void setWeight(float v) { m_weight = v; }
    QString icon() const { return m_icon; }
    void setIcon(const QString &v) { m_icon = v; }
    QString slogan() const { return m_slogan; }
    void setSlogan(const QString &v) { m_slogan = v; }
    int companyId() const { return m_companyId; }
    void setCompanyId(int v) { m_companyId = v; }
    int groupId() const { return m_groupId; }
    void setGroupId(int v) { m_groupId = v; }
    QString groupName() const { return m_groupName; }
    void setGroupName(const QString &v) { m_groupName = v; }
    QString groupLeader() const { return m_groupLeader; }
    void setGroupLeader(const QString &v) { m_groupLeader = v; }
    QString companyName() const { return m_companyName; }
    void setCompanyName(const QString &v) { m_companyName = v; }
    int goal() const { return m_goal; }
    void setGoal(int v) { m_goal = v; }
    QString vcode() const { return m_vcode; }
    void setVcode(const QString &v) { m_vcode = v; }
    QString userEmail() const { return m_userEmail; }
    void setUserEmail(const QString &v) { m_userEmail = v; }
    int status() const { return m_status; }
    void setStatus(int v) { m_status = v; }
    QString deviceID() const { return m_deviceID; }
    void setDeviceID(const QString &v) { m_deviceID = v; }
    QString telePhone() const { return m_telePhone; }
    void setTelePhone(const QString &v) { m_telePhone = v; }
    QString prizeTelephone() const { return m_prizeTelephone; }
    void setPrizeTelephone(const QString &v) { m_prizeTelephone = v; }
    bool dsHasUpload() const { return m_dsHasUpload; }
    void setDsHasUpload(bool v) { m_dsHasUpload = v; }
    QString match_avg() const { return m_matchAvg; }
    void setMatch_avg(const QString &v) { m_matchAvg = v; }
    int deviceType() const { return m_deviceType; }
    void setDeviceType(int v) { m_deviceType = v; }

private:
    int m_userId = 0;
    QString m_userName;
    QString m_name;
    QString m_nickName;
    int m_isRName = 0;
    int m_score = 0;
    int m_sex = 0;
    QString m_birthDay;
    int m_locationId = 0;
    QString m_locationName;
    float m_height = 0;
    float m_weight = 0;
    QString m_icon;
    QString m_slogan;
    int m_companyId = 0;
    int m_groupId = 0;
    QString m_groupName;
    QString m_groupLeader;
    QString m_companyName;
    int m_goal = 0;
    QString m_vcode;
    QString m_userEmail;
    int m_status = 0;
    QString m_deviceID;
    QString m_telePhone;
    QString m_prizeTelephone;
    bool m_dsHasUpload = false;
    QString m_matchAvg;
    int m_storedStepSize = 0;
    int m_deviceType = 0;
};
