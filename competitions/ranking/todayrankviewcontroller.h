#pragma once

#include "competitions/ranking/todayranksummarymodel.h"
#include "platform/ui/weakdelegate.h"
#include "shell/ui/fqbaseviewcontroller.h"

#include <optional>

/// Told when today's ranking goes away, so the opener can reload its rank panel.
class TodayRankViewControllerDelegate
{
public:
    virtual ~TodayRankViewControllerDelegate() = default;
    virtual void refreshTodayRankData() = 0;
};

/// Today's ranking of the member's group (type 1) or organisation (type 2).
/// The home screen opens it with its summary and itself as delegate; the message
/// centre with the type alone.
class TodayRankViewController final : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TodayRankViewController)
public:
    explicit TodayRankViewController(int type, std::optional<TodayRankSummaryModel> summary = std::nullopt,
                                     TodayRankViewControllerDelegate *delegate = nullptr,
                                     QWidget *parent = nullptr);
    ~TodayRankViewController() override;

    int type() const { return m_type; }
    const std::optional<TodayRankSummaryModel> &todayModel() const { return m_todayModel; }

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

private:
    int m_type;
    std::optional<TodayRankSummaryModel> m_todayModel;
    WeakDelegate<TodayRankViewControllerDelegate> m_delegate;
};
