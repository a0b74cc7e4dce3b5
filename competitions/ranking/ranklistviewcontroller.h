/*
 * Shows five buttons, built on load and placed again on each resize, whose taps hand the match set
 * beforehand to a newly made ranking screen.
 */
#pragma once

#include "competitions/models/matchinfo.h"
#include "platform/ui/viewcontroller.h"

class NavBar;
class QPushButton;

/// The national-competition hub: five entries, one per ranking of the competition,
/// each opening its ranking screen for the same competition.
class RankListViewController final : public ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RankListViewController)
public:
    explicit RankListViewController(QWidget *parent = nullptr);
    ~RankListViewController() override;

    MatchInfoPtr match() const { return m_match; }
    void setMatch(const MatchInfoPtr &match) { m_match = match; }

    void countryORankClicked();
    void industryORankClicked();
    void industryPRankClicked();
    void industryTRankClicked();
    void teamPRankClicked();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Owns the screen from the call on: it is pushed, or deleted when there is no navigation
    // controller.
    void open(ViewController *screen, const QString &event);
    void layoutHub();

    MatchInfoPtr m_match;
    // Null until viewDidLoad(); layoutHub() takes that as the sign that nothing is built yet.
    NavBar *m_navBar = nullptr;
    QWidget *m_statusStrip = nullptr;
    QList<QPushButton *> m_entries;
};
