#pragma once

#include "competitions/ranking/matchscreens.h"
#include "platform/ui/shownlabel.h"

#include <memory>

class QLabel;
class QPushButton;
class RoundedImageView;
class RuleRows;

/// The page of a competition that is not open yet: the logo banner with the name,
/// the dates, kind, winning rule, daily goal and cap, and the description. It sends
/// nothing and is filled once, when its view loads.
class CompetitionsNoBeginViewController final : public MatchViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompetitionsNoBeginViewController)
public:
    /// The banner's height on a 320-point screen.
    static constexpr int kBannerHeight = 123;
    /// The panel's height besides the description.
    static constexpr int kPanelBase = 130;

    explicit CompetitionsNoBeginViewController(QWidget *parent = nullptr);
    ~CompetitionsNoBeginViewController() override;

    /// Fills and lays out the page for the screen's size.
    void initializedSetting();

protected:
    void viewDidLoad() override;

private:
    QWidget *m_logoContentView = nullptr;
    RoundedImageView *m_logoImageView = nullptr;
    ShownLabel *m_nameLabel = nullptr;
    ShownLabel *m_firstNameLabel = nullptr;
    ShownLabel *m_secondNameLabel = nullptr;
    QPushButton *m_backButton = nullptr;
    QWidget *m_contentBgView = nullptr;
    std::unique_ptr<RuleRows> m_rows;
};
