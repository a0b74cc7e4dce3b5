#pragma once

#include "competitions/ranking/rankingscreen.h"

/// The standard competition's ranking, in one of up to five scopes chosen from its menu
/// (the competition's `matchType` 0, 1 or 2 gives three, four or five).
class RankViewController final : public RankingScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RankViewController)
public:
    explicit RankViewController(QWidget *parent = nullptr);
    ~RankViewController() override;

    Descriptor descriptor() const override;
    QString currentFunc() const { return m_currentFunc; }
    QString currentRankType() const { return m_currentRankType; }
    QString currentTitle() const override { return m_currentTitle; }

protected:
    bool hasMenu() const override { return true; }
    QStringList menuEntries() const override;
    QString typeButtonTitle() const override;
    void chooseEntry(int index) override;

private:
    QString m_currentTitle;
    QString m_currentFunc;
    QString m_currentRankType;
};

/// A national competition's organisation ranking, of the whole country (type "5") or of
/// the member's industry (type "4"), in one of three size classes.
class NewRankViewController final : public RankingScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewRankViewController)
public:
    explicit NewRankViewController(QWidget *parent = nullptr);
    ~NewRankViewController() override;

    Descriptor descriptor() const override;
    QString typeID() const { return m_typeID; }
    void setTypeID(const QString &typeID) { m_typeID = typeID; }
    QString currentRankType() const { return m_currentRankType; }
    QString currentTitle() const override { return m_currentTitle; }

protected:
    bool hasMenu() const override { return true; }
    QStringList menuEntries() const override;
    void chooseEntry(int index) override;
    bool hasOwnRuleButton() const override { return true; }
    void viewDidLoad() override;

private:
    QString m_typeID;
    QString m_currentTitle;
    QString m_currentRankType;
};

/// An individual competition won by attainment; from the national hub, the members of
/// the member's organisation (`industryP`) or group (`teamP`, which wins when both are set).
class PersonGoalViewController final : public RankingScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PersonGoalViewController)
public:
    explicit PersonGoalViewController(QWidget *parent = nullptr);
    ~PersonGoalViewController() override;

    Descriptor descriptor() const override;
    void setIndustryP(bool on) { m_industryP = on; }
    void setTeamP(bool on) { m_teamP = on; }

private:
    bool m_industryP = false;
    bool m_teamP = false;
};

/// An individual competition won by mileage.
class PersonMileageViewController final : public RankingScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PersonMileageViewController)
public:
    explicit PersonMileageViewController(QWidget *parent = nullptr);
    ~PersonMileageViewController() override;

    Descriptor descriptor() const override;
};

/// A team competition won by attainment; from the national hub, the groups of the
/// member's organisation.
class TeamGoalViewController final : public RankingScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TeamGoalViewController)
public:
    explicit TeamGoalViewController(QWidget *parent = nullptr);
    ~TeamGoalViewController() override;

    Descriptor descriptor() const override;
};

/// A team competition won by mileage.
class TeamMileageViewController final : public RankingScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TeamMileageViewController)
public:
    explicit TeamMileageViewController(QWidget *parent = nullptr);
    ~TeamMileageViewController() override;

    Descriptor descriptor() const override;
};
