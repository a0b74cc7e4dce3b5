#pragma once

#include <QDateTime>
#include <QWidget>

class ActivityIndicatorView;
class DragScrollView;
class QLabel;

/// What the pull-to-refresh header asks of its owner.
class RefreshHeaderDelegate
{
public:
    virtual ~RefreshHeaderDelegate() = default;
    /// The member pulled far enough and let go.
    virtual void refreshHeaderDidTriggerRefresh() {}
    /// Whether a load is under way (then a pull triggers nothing).
    virtual bool refreshHeaderDataSourceIsLoading() const { return false; }
    /// The time shown as the last update.
    virtual QDateTime refreshHeaderDataSourceLastUpdated() const { return {}; }
};

/// The header above a list's content: pulled down past kTriggerDistance and let go,
/// it asks its delegate to refresh and holds itself in view (kLoadingInset) until
/// told that loading finished. Its owner forwards the scroll view's scrolls and
/// drag ends.
class RefreshHeaderView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RefreshHeaderView)
public:
    enum class State { Normal, Pulling, Loading };
    static constexpr int kTriggerDistance = 65;
    static constexpr int kLoadingInset = 60;

    explicit RefreshHeaderView(QWidget *parent = nullptr);
    ~RefreshHeaderView() override;

    /// Held weakly: the owner outlives its header.
    void setDelegate(RefreshHeaderDelegate *delegate) { m_delegate = delegate; }
    State state() const { return m_state; }

    /// Shows the delegate's last-updated time.
    void refreshLastUpdatedDate();
    void scrollViewDidScroll(DragScrollView *scrollView);
    void scrollViewDidEndDragging(DragScrollView *scrollView);
    /// The load finished: the header lets go and the content springs back.
    void scrollViewDataSourceDidFinishedLoading(DragScrollView *scrollView);

    QString statusText() const;
    QString lastUpdatedText() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setState(State state);

    RefreshHeaderDelegate *m_delegate = nullptr;
    State m_state = State::Normal;
    QLabel *m_status;
    QLabel *m_lastUpdated;
    ActivityIndicatorView *m_indicator;
};
