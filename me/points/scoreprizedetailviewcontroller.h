#pragma once

#include "pointsmodels.h"
#include "shell/ui/fqbaseviewcontroller.h"
#include "platform/kits/sharekit.h"
#include "platform/ui/weakdelegate.h"
#include "shell/ui/zrtwaitingview.h"
#include "platform/ui/shownlabel.h"

#include <QPointer>

class PrizeSuccessView;
class QLabel;
class QPushButton;
class DragScrollView;
class WebView;

/// Told by the prize detail that a draw changed what the grid shows.
class ScorePrizeDetailViewControllerDelegate
{
public:
    virtual ~ScorePrizeDetailViewControllerDelegate() = default;
    virtual void finishPrize() = 0;
};

/// One prize: picture, name, description, cost, value and its description page, with
/// the draw. The service decides a draw; its reply carries the member's new points,
/// which are stored in the member record. The prize record is the grid's own.
class ScorePrizeDetailViewController final : public FQBaseViewController,
                                             public ZRTWaitingViewDelegate,
                                             public ShareKitDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScorePrizeDetailViewController)
public:
    explicit ScorePrizeDetailViewController(QWidget *parent = nullptr);
    ~ScorePrizeDetailViewController() override;

    /// Held weakly.
    void setDelegate(ScorePrizeDetailViewControllerDelegate *delegate) { m_delegate.set(delegate); }
    void setScoreModel(const ScorePrizeRef &model) { m_scoreModel = model; }
    ScorePrizeRef scoreModel() const { return m_scoreModel; }

    /// The draw button.
    void prizeBtnClicked();
    /// Places the parts once the description page has loaded (or failed to).
    void updateFrameWithModel();
    /// The description label's height for @p text on a screen @p width wide: at most 60.
    static int descriptionHeight(const QString &text, int width);

    QPushButton *prizeBtn() const { return m_prizeBtn; }
    /// The draw button takes touches.
    bool isPrizeBtnLive() const;

    /// Shares the screen with the win overlay as one picture.
    void finishShareBtnClicked();

    // ZRTWaitingViewDelegate
    void finishPrizeAgainBtnClicked() override;
    // ShareKitDelegate
    void didFinishShare(const QString &error) override;
    void didCloseSharePanel() override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void sendDraw();
    void drawReplied(const ReplyValue &reply, int memberId);
    void setDead(bool selected, bool notEnoughImage);
    void tellGrid();
    /// Stores the reply's new total for @p memberId when that member is still signed in.
    void storePoints(const ReplyValue &reply, int memberId);
    int stock() const;
    /// The member's @p points pay for a draw of this prize (its cost is known).
    bool affordable(int points) const;

    WeakDelegate<ScorePrizeDetailViewControllerDelegate> m_delegate;
    ScorePrizeRef m_scoreModel;
    DragScrollView *m_scrollView = nullptr;
    QWidget *m_page = nullptr;
    QLabel *m_imageView = nullptr;
    ShownLabel *m_titleLabe = nullptr;
    ShownLabel *m_desLabel = nullptr;
    QWidget *m_scoreContentView = nullptr;
    ShownLabel *m_scoreLabel = nullptr;
    QLabel *m_jiFenLabel = nullptr;
    ShownLabel *m_moneyLabel = nullptr;
    QLabel *m_desContentView = nullptr;
    WebView *m_webView = nullptr;
    QPushButton *m_prizeBtn = nullptr;
};
