/*
 * Turns the offsets and releases of a scroll view into the states of a pull-to-refresh header.
 * While a drag lasts, scrolls switch between Normal and Pulling. A release far enough up enters
 * Loading, widens the scroll range through the content inset and tells the delegate. The state
 * then stays Loading until the owner reports the end of the load, so each triggered load needs
 * that call.
 */
#include "refreshheaderview.h"

#include "activityindicatorview.h"
#include "dragscrollview.h"
#include "platform/ui/shownlabel.h"

#include <QLabel>
#include <QResizeEvent>

namespace {

ShownLabel *makeLabel(QWidget *parent, const char *name, int pixelSize, bool bold)
{
    auto *label = new ShownLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #576c89;"));
    return label;
}

} // namespace

RefreshHeaderView::RefreshHeaderView(QWidget *parent)
    : QWidget(parent)
    , m_status(makeLabel(this, "refreshStatusLabel", 13, true))
    , m_lastUpdated(makeLabel(this, "lastUpdatedLabel", 12, false))
    , m_indicator(new ActivityIndicatorView(this))
{
    setObjectName(QStringLiteral("refreshHeaderView"));
    // A QWidget subclass paints a style sheet background only with this attribute; the rule below
    // matches by object name, so the labels inside don't take it.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#refreshHeaderView { background: #e2e7ed; }"));
    setState(State::Normal);
}

RefreshHeaderView::~RefreshHeaderView() = default;

void RefreshHeaderView::refreshLastUpdatedDate()
{
    const QDateTime when = m_delegate ? m_delegate->refreshHeaderDataSourceLastUpdated() : QDateTime();
    m_lastUpdated->setText(when.isValid()
                               ? QStringLiteral("最后更新: ") + when.toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                               : QString());
}

void RefreshHeaderView::scrollViewDidScroll(DragScrollView *scrollView)
{
    // With kLoadingInset at 60, an offset of -80 gives an inset of 60, -25 gives 25, and 10 gives
    // 0.
    if (m_state == State::Loading) {
        // The header stays in view as far as it is pulled into it; scrolled away, it lets go.
        scrollView->setContentInset(std::clamp<qreal>(-scrollView->contentOffset(), 0, kLoadingInset));
        return;
    }
    // Movement after the release, such as the spring back, must not change the state.
    if (!scrollView->isDragging())
        return;
    const bool loading = m_delegate && m_delegate->refreshHeaderDataSourceIsLoading();
    const qreal offset = scrollView->contentOffset();
    if (m_state == State::Pulling && offset > -kTriggerDistance && offset < 0 && !loading)
        setState(State::Normal);
    else if (m_state == State::Normal && offset < -kTriggerDistance && !loading)
        setState(State::Pulling);
}

void RefreshHeaderView::scrollViewDidEndDragging(DragScrollView *scrollView)
{
    const bool loading = m_delegate && m_delegate->refreshHeaderDataSourceIsLoading();
    if (scrollView->contentOffset() <= -kTriggerDistance && !loading) {
        setState(State::Loading);
        // The release is signalled before the spring back, so this inset makes the content rest at
        // -60 instead of 0. The delegate comes last: a load that finishes within its call can then
        // reset state and inset for good.
        scrollView->setContentInset(kLoadingInset);
        if (m_delegate)
            m_delegate->refreshHeaderDidTriggerRefresh();
    }
}

void RefreshHeaderView::scrollViewDataSourceDidFinishedLoading(DragScrollView *scrollView)
{
    // Leaving Loading comes first, or scrolls during the spring back would set the inset again;
    // the inset goes before springBack() because it sets the lowest resting offset.
    setState(State::Normal);
    scrollView->setContentInset(0);
    scrollView->springBack();
}

QString RefreshHeaderView::statusText() const
{
    return m_status->text();
}

QString RefreshHeaderView::lastUpdatedText() const
{
    return m_lastUpdated->text();
}

void RefreshHeaderView::setState(State state)
{
    m_state = state;
    switch (state) {
    case State::Normal:
        m_status->setText(QStringLiteral("下拉可以刷新"));
        m_indicator->stopAnimating();
        break;
    case State::Pulling:
        m_status->setText(QStringLiteral("松开即可刷新"));
        break;
    case State::Loading:
        m_status->setText(QStringLiteral("正在载入..."));
        m_indicator->startAnimating();
        break;
    }
}

void RefreshHeaderView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The texts sit at the bottom edge, the part that shows first when pulled.
    const int w = width();
    const int h = height();
    // At a height of 60 the date spans 30 to 50 and the status 12 to 32.
    m_lastUpdated->setGeometry(0, h - 30, w, 20);
    m_status->setGeometry(0, h - 48, w, 20);
    m_indicator->setGeometry(25, h - 38, 20, 20);
}

#include "moc_refreshheaderview.cpp"
