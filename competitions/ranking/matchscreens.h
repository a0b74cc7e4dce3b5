#pragma once

#include "competitions/models/matchinfo.h"
#include "shell/ui/fqbaseviewcontroller.h"

class QLabel;

/// A screen opened with one competition: plain construction, then setMatch() before
/// it is pushed. Second-level screens hide the main tab bar while shown.
class MatchViewController : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MatchViewController)
public:
    ~MatchViewController() override;

    MatchInfoPtr match() const { return m_match; }
    void setMatch(const MatchInfoPtr &match) { m_match = match; }

    /// Shows or hides the app's main tab bar (the one the application delegate holds,
    /// else the one @p screen sits in).
    static void setMainTabBarVisible(ViewController *screen, bool visible);
    /// The logical screen size of the window this screen is in (the configured one before that).
    QSize screenSize() const { return screenSizeOf(this); }
    static QSize screenSizeOf(const QWidget *screen);
    /// The pending-upload check of a screen coming into sight: when the day map differs
    /// from what the service last accepted, the walking home screen uploads.
    static void checkPendingUpload(ViewController *from);

protected:
    explicit MatchViewController(QWidget *parent = nullptr);

    void viewWillAppear(bool animated) override;

private:
    MatchInfoPtr m_match;
};

/// The ranking screens of the competitions the tab opens. Until their own screens
/// come they show the competition's name, a back button, the rule popup and, for a
/// competition with a map, the map page.
class RankingScreen : public MatchViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RankingScreen)
public:
    /// Opened from the national hub: the rule popup takes layout code 1.
    bool isFromNational() const { return m_fromNational; }
    void setIsFromNational(bool fromNational) { m_fromNational = fromNational; }

    /// The rule popup's layout code (1 when opened from the national hub).
    int ruleCode() const { return m_fromNational ? 1 : m_ruleCode; }
    void showRules();
    void showMap();

protected:
    RankingScreen(const char *className, int ruleCode, QWidget *parent);
    ~RankingScreen() override;

    void viewDidLoad() override;

private:
    QLabel *m_titleLabel = nullptr;
    int m_ruleCode;
    bool m_fromNational = false;
};

#define KORVANE_RANKING_SCREEN(Name, ruleCode)                                                                             \
    class Name final : public RankingScreen                                                                        \
    {                                                                                                              \
    public:                                                                                                        \
        explicit Name(QWidget *parent = nullptr)                                                                   \
            : RankingScreen(#Name, ruleCode, parent)                                                                    \
        {                                                                                                          \
        }                                                                                                          \
    };

/// The standard competition's scope rankings.
KORVANE_RANKING_SCREEN(RankViewController, 0)
/// The national-competition hub.
KORVANE_RANKING_SCREEN(RankListViewController, 1)
/// Individual attainment.
KORVANE_RANKING_SCREEN(PersonGoalViewController, 2)
/// Individual mileage.
KORVANE_RANKING_SCREEN(PersonMileageViewController, 3)
/// Team attainment.
KORVANE_RANKING_SCREEN(TeamGoalViewController, 4)
/// Team mileage.
KORVANE_RANKING_SCREEN(TeamMileageViewController, 5)

#undef KORVANE_RANKING_SCREEN
