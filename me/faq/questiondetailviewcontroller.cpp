/*
 * Shows one FAQ question and its answer on a read-only page under a header with a back button.
 * viewDidLoad() builds the widgets and fills them from the two strings, and resizeEvent() stacks
 * the answer below however many lines the question wraps to. The main tab bar is hidden as the
 * page appears and brought back as it goes.
 */
#include "questiondetailviewcontroller.h"

#include "me/points/pointsui.h"
#include "platform/kits/analyticskit.h"
#include "platform/ui/navigationcontroller.h"
#include "shell/account/accountwidgets.h"
#include "platform/ui/colouremoji.h"
#include "platform/ui/outsidetext.h"

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

using namespace Qt::Literals::StringLiterals;

QuestionDetailViewController::QuestionDetailViewController(QWidget *parent)
    : ViewController(parent)
{
    setObjectName(u"QuestionDetailViewController"_s);
    setHidesBottomBarWhenPushed(true);
}

QuestionDetailViewController::~QuestionDetailViewController() = default;

void QuestionDetailViewController::viewDidLoad()
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"QuestionDetailViewController { background: white; }"_s);
    QPushButton *back = AccountWidgets::header(this, u"常见问题"_s);
    connect(back, &QPushButton::clicked, this, [this] {
        if (navigationController())
            navigationController()->popViewController(true);
    });
    m_titleLabel = PointsUi::label(this, "titleLabel", u"font-size: 16px; color: #333333; font-weight: bold;"_s);
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setText(m_titleStr);
    m_textTextView = new QTextEdit(this);
    m_textTextView->setObjectName(u"textTextView"_s);
    m_textTextView->setReadOnly(true);
    m_textTextView->setFrameShape(QFrame::NoFrame);
    m_textTextView->setStyleSheet(u"font-size: 14px; color: #666666;"_s);
    new ColourEmoji(m_textTextView->document());
    m_textTextView->setPlainText(OutsideText::shortenedBody(m_textStr));
}

void QuestionDetailViewController::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    // A resize can come before viewDidLoad() has made the widgets. Checking the title is enough,
    // as both are created there together.
    if (!m_titleLabel)
        return;
    const int top = FQBaseViewController::kTitleBarBottom + 12;
    // The title wraps, so its height depends on the width it is given: a page 375 wide measures it
    // at 345. The floor of 20 keeps room for one line.
    const int titleHeight = m_titleLabel->heightForWidth(width() - 30);
    m_titleLabel->setGeometry(15, top, width() - 30, std::max(20, titleHeight));
    // QRect::bottom() is the last pixel row inside the title, so a title 20 high at y 100 ends at
    // 119 and the answer starts at 129.
    const int textTop = m_titleLabel->geometry().bottom() + 10;
    m_textTextView->setGeometry(11, textTop, width() - 22, std::max(0, height() - textTop));
}

void QuestionDetailViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // The FAQ list sends this same event, so opening an answer from it counts once more.
    AnalyticsKit::instance().event(u"ID_GO_COME_QUESTIONS"_s);
    PointsUi::setMainTabBarHidden(true);
    m_textTextView->clearFocus();
}

void QuestionDetailViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    PointsUi::setMainTabBarHidden(false);
    m_textTextView->clearFocus();
}

#include "moc_questiondetailviewcontroller.cpp"
