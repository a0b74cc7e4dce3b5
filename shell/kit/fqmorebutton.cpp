/*
 * Switches a load-more button between idle and loading; displayIndicator() and hideIndicator() are
 * the two ends of one load.
 */
#include "fqmorebutton.h"

#include "platform/refresh/activityindicatorview.h"

FQMoreButton::FQMoreButton(QWidget *parent)
    : QPushButton(parent)
{
    setObjectName(QStringLiteral("moreButton"));
}

// The constructor is private, so buttons come from here; the result has no parent and the caller
// must take it over.
FQMoreButton *FQMoreButton::button()
{
    auto *button = new FQMoreButton;
    button->setGeometry(0, 0, 320, 40);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; color: #555555; }"));
    QFont font = button->font();
    font.setPixelSize(14);
    button->setFont(font);
    button->setText(QStringLiteral("加载更多"));
    return button;
}

ActivityIndicatorView *FQMoreButton::indicator()
{
    if (!m_indicator) {
        m_indicator = new ActivityIndicatorView(this);
        m_indicator->setScale(0.75);
        const int side = height();
        // At 320 × 40 the spinner's left edge is (320 - 40) / 2 - 60 = 80, left of the centred
        // title.
        m_indicator->setGeometry((width() - side) / 2 - 60, 0, side, side);
    }
    return m_indicator;
}

void FQMoreButton::displayIndicator()
{
    ActivityIndicatorView *spinner = indicator();
    setEnabled(false);
    spinner->startAnimating();
    setText(QStringLiteral("正在加载..."));
}

void FQMoreButton::hideIndicator()
{
    setEnabled(true);
    // Tests the member rather than calling indicator(), which would create a spinner just to stop
    // it.
    if (m_indicator)
        m_indicator->stopAnimating();
    setText(QStringLiteral("加载更多"));
}

#include "moc_fqmorebutton.cpp"
