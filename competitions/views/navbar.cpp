/*
 * Builds its child widgets once and places them by hand on each resize, with no layout object. The
 * right button exists only when a name for it was given, so rightButton() may return null.
 */
#include "navbar.h"
#include "platform/ui/shownlabel.h"

#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

NavBar::NavBar(QWidget *parent, const QString &rightName, const QString &rightText)
    : QWidget(parent)
    , m_back(new QPushButton(u"返回"_s, this))
    , m_title(new ShownLabel(this))
{
    setObjectName(u"navBar"_s);
    // A QWidget subclass paints its style sheet's background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#navBar { background: #20c1d7; } QPushButton { color: white; border: none; }"_s);
    m_back->setObjectName(u"backBtn"_s);
    m_title->setObjectName(u"titleLabel"_s);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setStyleSheet(u"color: white; font-size: 17px;"_s);
    if (!rightName.isEmpty()) {
        m_right = new QPushButton(rightText, this);
        m_right->setObjectName(rightName);
    }
}

NavBar::~NavBar() = default;

void NavBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    m_back->setGeometry(4, 4, 60, 36);
    // At a width of 375 the title spans 70 to 305, 6 clear of each button.
    m_title->setGeometry(70, 0, w - 140, kHeight);
    if (m_right)
        m_right->setGeometry(w - 64, 4, 60, 36);
}

#include "moc_navbar.cpp"
