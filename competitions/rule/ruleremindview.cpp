/*
 * Builds the rule popup of a ranking screen as a child of a host widget and takes it away again.
 * The static show call creates the popup, keeps the host in s_host, lets fill lay out the rows and
 * sizes, then shows it and hides the status bar. A tap on the dimmed background goes through
 * eventFilter to dismissRemindView, which works from s_host and not from the tapped popup. In fill
 * the rows come before the sizes, because the panel and card heights follow from the description's
 * height.
 */
#include "ruleremindview.h"

#include "competitions/list/matchtexts.h"
#include "competitions/models/rankinfo.h"
#include "competitions/views/rulerows.h"

#include "platform/applifecycle.h"
#include "shell/client/nullreplace.h"
#include "shell/util/util.h"

#include <QEvent>
#include <QJsonValue>
#include <QMouseEvent>
#include <QTextEdit>

#include <cmath>

// A QPointer turns null when the host is destroyed, so a later dismissal finds no host instead of
// a dangling pointer.
QPointer<QWidget> ruleRemindView::s_host;

namespace {

RuleRows::Layout layoutFor(int code)
{
    switch (code) {
    case 0:
    case 1:
        return RuleRows::Layout::NoRule;
    case 2:
    case 4:
        return RuleRows::Layout::TwoLineRule;
    case 3:
    case 5:
        return RuleRows::Layout::NoGoal;
    // A code outside 0 to 5 keeps the rows as built.
    default:
        return RuleRows::Layout::AsBuilt;
    }
}

} // namespace

ruleRemindView::ruleRemindView(QWidget *parent)
    : QWidget(parent)
    , m_bgView(new QWidget(this))
    , m_contentBgView(new QWidget(this))
    , m_whiteBgView(new QWidget(m_contentBgView))
{
    setObjectName(QStringLiteral("ruleRemindView"));
    m_bgView->setObjectName(QStringLiteral("bgView"));
    m_contentBgView->setObjectName(QStringLiteral("contentBgView"));
    m_whiteBgView->setObjectName(QStringLiteral("whiteBgView"));
    m_bgView->setAttribute(Qt::WA_StyledBackground);
    m_whiteBgView->setAttribute(Qt::WA_StyledBackground);
    // The id selector matches the object name set above and keeps the border off the card's child
    // widgets, which a bare rule would reach as well.
    m_whiteBgView->setStyleSheet(
        QStringLiteral("#whiteBgView { background: white; border-radius: 5px; border: 0.2px solid #20c1d7; }"));
}

ruleRemindView::~ruleRemindView() = default;

ruleRemindView *ruleRemindView::showRemindContentWithModel(const MeInfoModel &model, double x, double y, bool bgColor,
                                                           QWidget *host, int matchType)
{
    Q_UNUSED(bgColor)
    if (!host)
        return nullptr;
    // The host owns the popup as its parent; without a host nothing is created and the status bar
    // stays as it was.
    auto *popup = new ruleRemindView(host);
    s_host = host;
    popup->fill(model, x, y, host, matchType);
    popup->raise();
    popup->show();
    AppLifecycle::instance().setStatusBarHidden(true);
    return popup;
}

void ruleRemindView::dismissRemindView()
{
    // Comes before the host check, so the status bar returns even when the host is already gone.
    AppLifecycle::instance().setStatusBarHidden(false);
    if (!s_host)
        return;
    for (ruleRemindView *popup : s_host->findChildren<ruleRemindView *>(Qt::FindDirectChildrenOnly)) {
        // The call can come from a mouse event of the popup's own background, so the popup
        // disappears at once but is deleted later, from the event loop.
        popup->hide();
        popup->deleteLater();
    }
}

void ruleRemindView::fill(const MeInfoModel &model, double x, double y, QWidget *host, int matchType)
{
    const QSize size = host->size();
    setGeometry(QRect(QPoint(0, 0), size));
    m_bgView->setGeometry(rect());

    // 1. Rows by code, after the texts so that measuring sees them.
    const int panelWidth = int(size.width() - 2 * x);
    m_rows = std::make_unique<RuleRows>(m_whiteBgView, panelWidth);
    const RuleRows::Layout layout = layoutFor(matchType);
    m_rows->applyLayout(layout);

    // 2. The dimmed background; its tap closes the popup.
    m_bgView->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 128);"));
    m_bgView->installEventFilter(this);

    // 3. Texts.
    m_rows->setTexts(MatchTexts::dotPeriod(qint64(std::trunc(model.startTime())), qint64(std::trunc(model.endTime()))),
                     model.matchTypeText(), model.matchRuleText(), model.dayGoalStep(), model.dayHightestStep(),
                     model.ruleDes());

    // 4. The panel.
    m_contentBgView->setGeometry(int(x), int(y), panelWidth, 0);

    // 5. The description's height, within what the host leaves below the panel's top.
    int desHeight = int(Util::getHeightWithText(model.ruleDes(), RuleRows::kDescriptionFontSize,
                                                m_rows->descriptionWidth()))
        + 10;
    // With a host 568 high and y = 100, the description gets at most 568 - 135 - 100 - 10 = 323.
    desHeight = std::min(desHeight, int(size.height() - kPanelBase - y - 10));
    m_rows->setDescriptionHeight(desHeight);

    // 6 and 7. Heights, less the description block when there is none.
    const int extra = (matchType == 2 || matchType == 4) ? 12 : -18;
    const int noDescription = model.ruleDes().isEmpty() ? 48 : 0;
    if (noDescription)
        m_rows->hideDescription();
    // For a description height of 50 and code 2, the panel is 50 + 135 + 12 = 197 high and the
    // card 192; with code 3 they are 167 and 162.
    m_contentBgView->resize(panelWidth, desHeight + kPanelBase + extra - noDescription);
    m_whiteBgView->setGeometry(0, 0, panelWidth, desHeight + kCardBase + extra - noDescription);

    // 8. No cap.
    if (intValueOf(QJsonValue(model.dayHightestStep())) == 0)
        m_rows->hideCap();
}

bool ruleRemindView::eventFilter(QObject *watched, QEvent *event)
{
    // Acts on the release and consumes it. The card is a sibling of m_bgView, so a tap on it does
    // not reach this filter and leaves the popup open.
    if (watched == m_bgView && event->type() == QEvent::MouseButtonRelease) {
        tapHandle();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ruleRemindView::tapHandle()
{
    dismissRemindView();
}

#include "moc_ruleremindview.cpp"
