#pragma once

#include <QWidget>

class QLabel;
class StepDialView;
struct ThreeSummary;

/// One of the home screen's three day pages: the date, the day's steps over a step dial,
/// the goal and the member's id under the dial, and the row of calories, active time and
/// distance. The three pages are one class; today's page adds the caption beside the
/// count and the places of the sync feedback.
class WalkingDayPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WalkingDayPage)
public:
    enum Day { BeforeYesterday = 0, Yesterday = 1, Today = 2 };
    /// The count's size and weight; the wide layout draws it at kWideCountPointSize until
    /// the count is set again.
    static constexpr int kCountPointSize = 40;
    static constexpr int kWideCountPointSize = 50;

    explicit WalkingDayPage(Day day, QWidget *parent = nullptr);
    ~WalkingDayPage() override;

    Day day() const { return m_day; }

    /// The labels of @p summary: calories, distance, duration and the count.
    void showSummary(const ThreeSummary &summary);
    /// The live labels of today's page, from the phone counter's own figures.
    void showLiveFigures(int steps, const QString &duration, float calories, float distanceCm);
    /// Sets the count's text in the count style (white, bold, with its shadow).
    void setCountText(const QString &text);

    /// Lays the page out for a screen of @p screen: the geometry of a screen up to
    /// 568 points high, then the taller and the 414-point steps. Returns the dial scale.
    double layoutFor(const QSize &screen, int pageHeight);
    /// The texts that depend only on the date and the member.
    void setDateGoalAndMember(const QString &date, int goal, int userId);

    StepDialView *dial() const { return m_dial; }
    QWidget *dialArea() const { return m_dialArea; }
    QWidget *dataView() const { return m_dataView; }
    QLabel *endMark() const { return m_endMark; }
    QLabel *dateLabel() const { return m_dateLabel; }
    QLabel *stepsLabel() const { return m_stepsLabel; }
    QLabel *burnLabel() const { return m_burnLabel; }
    QLabel *durationLabel() const { return m_durationLabel; }
    QLabel *distanceLabel() const { return m_distanceLabel; }
    QLabel *goalLabel() const { return m_goalLabel; }
    QLabel *userIdLabel() const { return m_userIdLabel; }
    /// Today's page only (null on the others): the caption beside the count.
    QLabel *stepTextLabel() const { return m_stepTextLabel; }
    QList<QLabel *> figureIcons() const { return m_icons; }

private:
    QLabel *makeLabel(const QString &name, QWidget *parent, int pointSize);

    Day m_day;
    QWidget *m_dialArea;
    StepDialView *m_dial;
    QLabel *m_endMark;
    QLabel *m_dateLabel;
    QLabel *m_stepsLabel;
    QLabel *m_stepTextLabel = nullptr;
    QLabel *m_goalCaption;
    QLabel *m_goalLabel;
    QLabel *m_userIdCaption;
    QLabel *m_userIdLabel;
    QWidget *m_dataView;
    QLabel *m_burnLabel;
    QLabel *m_durationLabel;
    QLabel *m_distanceLabel;
    QList<QLabel *> m_icons;
};
