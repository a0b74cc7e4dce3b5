#pragma once

#include <QWidget>

#include <optional>
#include <utility>

class QLabel;
class StepDialView;
struct ThreeSummary;

/// One of the home screen's three day pages: the date, the day's steps over a step dial,
/// the goal and the member's id under the dial, and the row of calories, active time and
/// distance. The three pages are one class; today's page adds the caption beside the
/// count and the places of the sync feedback.
///
/// A page off the screen at start may wait for its widgets: it keeps what is set on it
/// (texts, layout, the dial's count) and shows all of it when build() makes them. Every
/// accessor of a widget builds the page first.
class WalkingDayPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WalkingDayPage)
public:
    enum Day { BeforeYesterday = 0, Yesterday = 1, Today = 2 };
    enum class Build { Now, WhenNeeded };
    /// Screens taller than this many points take the tall layout; tall ones this wide, the wide one.
    static constexpr int kTallHeight = 568;
    static constexpr int kWideWidth = 414;
    /// The count's size and weight; the wide layout draws it at kWideCountPointSize until
    /// the count is set again.
    static constexpr int kCountPointSize = 40;
    static constexpr int kWideCountPointSize = 50;

    explicit WalkingDayPage(Day day, QWidget *parent = nullptr, Build build = Build::Now);
    ~WalkingDayPage() override;

    Day day() const { return m_day; }
    bool isBuilt() const { return m_dialArea != nullptr; }
    /// Makes the page's widgets, if they are not made yet, showing everything set so far.
    void build();

    /// The labels of @p summary: calories, distance, duration and the count.
    void showSummary(const ThreeSummary &summary);
    /// The live labels of today's page, from the phone counter's own figures.
    void showLiveFigures(int steps, const QString &duration, float calories, float distanceCm);
    /// Sets the count's text in the count style (white, bold, with its shadow).
    void setCountText(const QString &text);
    /// Redraws the dial for @p steps against @p goal.
    void drawDial(const QString &steps, int goal);

    /// Lays the page out for a screen of @p screen: the geometry of a screen up to
    /// 568 points high, then the taller and the 414-point steps. Returns the dial scale.
    double layoutFor(const QSize &screen, int pageHeight);
    /// The ancestor whose painting lies under the count (see CountLabel::setBackdrop()).
    void setBackdrop(QWidget *backdrop);
    /// The texts that depend only on the date and the member.
    void setDateGoalAndMember(const QString &date, int goal, int userId);

    StepDialView *dial() { build(); return m_dial; }
    QWidget *dialArea() { build(); return m_dialArea; }
    QWidget *dataView() { build(); return m_dataView; }
    QLabel *endMark() { build(); return m_endMark; }
    QLabel *dateLabel() { build(); return m_dateLabel; }
    QLabel *stepsLabel() { build(); return m_stepsLabel; }
    QLabel *burnLabel() { build(); return m_burnLabel; }
    QLabel *durationLabel() { build(); return m_durationLabel; }
    QLabel *distanceLabel() { build(); return m_distanceLabel; }
    QLabel *goalLabel() { build(); return m_goalLabel; }
    QLabel *userIdLabel() { build(); return m_userIdLabel; }
    /// Today's page only (null on the others): the caption beside the count.
    QLabel *stepTextLabel() { build(); return m_stepTextLabel; }
    QList<QLabel *> figureIcons() { build(); return m_icons; }

private:
    QLabel *makeLabel(const QString &name, QWidget *parent, int pointSize);
    /// Names @p label and gives it the page's white, centred text at @p pointSize.
    static QLabel *setUpLabel(QLabel *label, const QString &name, int pointSize);
    /// The geometry and the sizes of the layout last asked for, on built widgets.
    void placeWidgets();
    /// Where today's date starts in the dial area: at its foot, or lower when the count's
    /// faces at this size (@p wide: also the wide one) reach that far.
    int todayDateTop(bool wide) const;
    void showFigures();
    void showCount();
    void showDateGoalAndMember();

    Day m_day;
    // What the widgets show, kept while they wait to be built.
    QString m_burnText;
    QString m_durationText;
    QString m_distanceText;
    QString m_countText;
    /// The count is drawn at the wide layout's size until it is set again.
    bool m_countWide = false;
    QString m_date;
    QString m_goalText;
    QString m_userIdText;
    std::optional<std::pair<QString, int>> m_dialSteps; // the steps and the goal last drawn
    std::optional<QSize> m_screen;                      // the screen last laid out for

    QWidget *m_dialArea = nullptr;
    StepDialView *m_dial = nullptr;
    QLabel *m_endMark = nullptr;
    QLabel *m_dateLabel = nullptr;
    QLabel *m_stepsLabel = nullptr; // a CountLabel
    QWidget *m_backdrop = nullptr;
    QLabel *m_stepTextLabel = nullptr;
    QLabel *m_goalCaption = nullptr;
    QLabel *m_goalLabel = nullptr;
    QLabel *m_userIdCaption = nullptr;
    QLabel *m_userIdLabel = nullptr;
    QWidget *m_dataView = nullptr;
    QLabel *m_burnLabel = nullptr;
    QLabel *m_durationLabel = nullptr;
    QLabel *m_distanceLabel = nullptr;
    QList<QLabel *> m_icons;
};
