/*
 * Draws the image tabs and turns touches on them into delegate calls. A press travels from
 * GWTab::touchedDown through tabSelected() to the delegate and changes nothing in the bar itself;
 * the choice shows when setSelectedTab() is called back. That call sets the checked state, which
 * picks the image each tab paints, and moves the highlight. Positions are worked out again in
 * layoutTabs() after a resize or a new set of tabs.
 */
#include "gwtabbar.h"

#include "platform/ui/images.h"
#include "shell/ui/shellimages.h"
#include "platform/ui/shownlabel.h"

#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

GWTab::GWTab(QWidget *parent)
    : QAbstractButton(parent)
{
    ensureShellImages();
    setCheckable(true);
    // The bar checks and unchecks the tabs itself in setSelectedTab().
    setAutoExclusive(false);
    setFocusPolicy(Qt::NoFocus);
}

void GWTab::initWithIconImageName(const QString &imageName)
{
    m_imageName = imageName;
    setAccessibleName(imageName);
    update();
}

QString GWTab::selectedImageName() const
{
    const QString suffix = QFileInfo(m_imageName).suffix();
    if (suffix.isEmpty())
        return m_imageName + QStringLiteral("_s");
    // "tab_2.png" loses its suffix and the dot, four characters, and becomes "tab_2_s.png".
    return QStringLiteral("%1_s.%2").arg(m_imageName.chopped(suffix.size() + 1), suffix);
}

void GWTab::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    const QPixmap image = Images::named(isChecked() ? selectedImageName() : m_imageName);
    if (image.isNull())
        return;
    // The image sits centred, whole points from the edges.
    const QSize size = image.deviceIndependentSize().toSize();
    // Rounded down to a whole point: a 33 high image in a height of 50 gives 8.5, so it starts at
    // 8.
    const int top = int(std::floor(height() / 2.0 - size.height() / 2.0));
    const int left = int(std::floor(width() / 2.0 - size.width() / 2.0));
    QPainter(this).drawPixmap(QRect(QPoint(left, top), size), image);
}

void GWTab::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractButton::mousePressEvent(event);
    // The base class is not called for the left button, so a press neither toggles the checked
    // state nor leads to clicked().
    Q_EMIT touchedDown();
}

void GWTab::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The second tap is a touch down of its own as well.
    Q_EMIT touchedDown();
    // Qt delivers a double click in place of the second press. The touch is reported first, so the
    // tab has been chosen by the time the double tap is handled.
    Q_EMIT doubleTapped();
}

GWTabBar::GWTabBar(QWidget *parent)
    : QWidget(parent)
{
    ensureShellImages();
    setObjectName(QStringLiteral("tabBar"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    m_background = new ShownLabel(this);
    m_background->setObjectName(QStringLiteral("tabBarBackground"));
    const QPixmap background = Images::named(QStringLiteral("tab_bg.png"));
    m_background->setPixmap(background);
    m_background->resize(background.deviceIndependentSize().toSize());
    const QPixmap highlight = Images::named(QStringLiteral("tab_highlited.png"));
    // Without the image m_highlightView stays null, and highlightBackgroundAnimated() then does
    // nothing.
    if (!highlight.isNull()) {
        m_highlightView = new ShownLabel(this);
        m_highlightView->setObjectName(QStringLiteral("tabBarHighlight"));
        m_highlightView->setPixmap(highlight);
        m_highlightView->resize(highlight.deviceIndependentSize().toSize());
    }
    m_topLine = new ShownLabel(this);
    m_topLine->setObjectName(QStringLiteral("tabBarTopLine"));
    m_topLine->setScaledContents(true);
    m_topLine->setPixmap(Images::named(QStringLiteral("match_rank_line.png")));
}

void GWTabBar::setTabs(const QList<GWTab *> &tabs)
{
    if (tabs == m_tabs)
        return;
    // Tabs that are not in the new list are deleted by the bar, and later rather than at once,
    // since this may run inside a signal of one of them.
    for (GWTab *old : std::as_const(m_tabs))
        if (!tabs.contains(old))
            old->deleteLater();
    m_tabs = tabs;
    for (GWTab *tab : std::as_const(m_tabs)) {
        tab->setParent(this);
        // Drops the connection from an earlier call, so a tab that is kept does not report each
        // touch twice.
        tab->disconnect(this);
        connect(tab, &GWTab::touchedDown, this, [this, tab] { tabSelected(tab); });
        tab->show();
    }
    // Keeps the selection from pointing at a tab that is about to be deleted.
    if (!m_tabs.contains(m_selectedTab))
        m_selectedTab = nullptr;
    layoutTabs();
}

void GWTabBar::setSelectedTab(GWTab *tab, bool animated)
{
    Q_UNUSED(animated) // the highlight always moves without animation
    if (tab != m_selectedTab) {
        m_selectedTab = tab;
        for (GWTab *t : std::as_const(m_tabs))
            t->setChecked(t == tab);
    }
    highlightBackgroundAnimated(false);
}

void GWTabBar::tabSelected(GWTab *tab)
{
    const qsizetype index = m_tabs.indexOf(tab);
    if (index >= 0 && m_delegate)
        m_delegate->tabBarDidSelectTabAtIndex(this, int(index));
}

void GWTabBar::highlightBackgroundAnimated(bool animated)
{
    Q_UNUSED(animated)
    if (!m_highlightView || !m_selectedTab)
        return;
    // Centres the highlight on the tab: a tab at 80, 80 wide, with a highlight 60 wide gives 80 +
    // 40 - 30 = 90. The result is held at 0 or more, so it does not leave the bar on the left.
    const int x = qRound(m_selectedTab->x() + m_selectedTab->width() / 2.0 - m_highlightView->width() / 2.0);
    m_highlightView->move(qMax(0, x), m_highlightView->y());
}

void GWTabBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutTabs();
}

void GWTabBar::layoutTabs()
{
    if (m_tabs.isEmpty())
        return;
    const float step = float(width()) / float(m_tabs.size());
    // Centres an 80 wide tab in its part when there are four: a width of 400 gives parts of 100
    // and a start of 10, so the tabs sit at 10, 110, 210 and 310.
    float x = (float(width()) - 320.0f) / 8.0f;
    for (GWTab *tab : std::as_const(m_tabs)) {
        tab->setGeometry(int(std::floor(x)), 0, kTabWidth, height());
        tab->raise();
        x += step;
    }
    m_topLine->setGeometry(0, 0, width(), 2);
    // Raised after the tabs, so the line lies over them, while background and highlight stay
    // beneath.
    m_topLine->raise();
    highlightBackgroundAnimated(false);
}

#include "moc_gwtabbar.cpp"
