/*
 * Runs a drop-down panel that grows and shrinks by animating the heights of the panel and of its
 * table. The Rows data source reads the menu's entries directly, so they are stored first and the
 * table reloaded after. typeSelection() toggles between open and closed, menuDismissBtnClicked()
 * forces the closing branch, and both end in animateTo(). A counter shared by opening and closing
 * decides whether a delayed hide still applies. Entries should be set before opening, because the
 * target heights are worked out at that moment.
 */
#include "scopemenu.h"

#include "platform/timer.h"
#include "platform/ui/tableview.h"
#include "platform/ui/shownlabel.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPanelLeft = 12;

/// A menu row: the entry's text in the menu's grey.
class MenuCell final : public TableViewCell
{
public:
    MenuCell()
        : TableViewCell(u"cell"_s)
        , m_label(new ShownLabel(this))
    {
        m_label->setTextFormat(Qt::PlainText);
        m_label->setStyleSheet(u"color: #7a7e83; font-size: 14px;"_s);
        m_label->setObjectName(u"textLabel"_s);
    }
    void setText(const QString &text) { m_label->setText(text); }

protected:
    // The margin of 15 on either side lines the text up with the 15 px padding of the title strip.
    void resizeEvent(QResizeEvent *) override { m_label->setGeometry(15, 0, width() - 30, height()); }

private:
    QLabel *m_label;
};

} // namespace

class ScopeMenu::Rows final : public TableViewDataSource
{
public:
    explicit Rows(const ScopeMenu *menu)
        : m_menu(menu)
    {
    }
    int numberOfRows(const TableView *, int) const override { return int(m_menu->m_entries.size()); }
    int heightForRow(const TableView *, const IndexPath &) const override { return kRowHeight; }
    TableViewCell *cellForRow(TableView *table, const IndexPath &path) override
    {
        // The cast holds because this table is given no cells but MenuCell, under this one
        // identifier.
        auto *cell = static_cast<MenuCell *>(table->dequeueReusableCell(u"cell"_s));
        if (!cell)
            cell = new MenuCell;
        // A reused cell still has its old text, so it is set each time; value() gives an empty
        // text for a row out of range.
        cell->setText(m_menu->m_entries.value(path.row));
        return cell;
    }

private:
    const ScopeMenu *m_menu;
};

ScopeMenu::ScopeMenu(QWidget *screen, int top)
    : QWidget(screen)
    , m_panel(new QWidget(this))
    , m_menuTitleLabel(new QPushButton(m_panel))
    , m_menuTableView(new TableView(m_panel))
    , m_rows(std::make_unique<Rows>(this))
    , m_panelAnimation(new QPropertyAnimation(m_panel, "geometry", this))
    , m_rowsAnimation(new QPropertyAnimation(m_menuTableView, "geometry", this))
{
    setObjectName(u"menuContentView"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#menuContentView { background: rgba(0, 0, 0, 60); }"_s);
    setGeometry(0, top, screen->width(), screen->height() - top);
    m_panel->setObjectName(u"menuFirstContentView"_s);
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setStyleSheet(u"#menuFirstContentView { background: white; border: 1px solid #cccccc; border-radius: 3px; }"_s);
    m_menuTitleLabel->setObjectName(u"menuTitleLabel"_s);
    m_menuTitleLabel->setStyleSheet(u"font-weight: bold; font-size: 14px; border: none; text-align: left; padding-left: 15px;"_s);
    m_menuTableView->setObjectName(u"menuTableView"_s);
    m_menuTableView->setDataSource(m_rows.get());
    const int width = screen->width() - 2 * kPanelLeft;
    // The panel and the rows start with height 0, the closed state from which the first opening
    // grows.
    m_panel->setGeometry(kPanelLeft, 0, width, 0);
    m_menuTitleLabel->setGeometry(0, 0, width, kTitleHeight);
    m_menuTableView->setGeometry(0, kTitleHeight, width, 0);
    for (QPropertyAnimation *a : {m_panelAnimation, m_rowsAnimation})
        a->setDuration(kAnimationMs);
    connect(m_menuTitleLabel, &QPushButton::clicked, this, [this] {
        // Emitted before closing, so a listener still finds isSelected() true.
        Q_EMIT titleTapped();
        menuDismissBtnClicked();
    });
    connect(m_menuTableView, &TableView::didSelectRow, this, [this](const IndexPath &path) {
        // Cleared at once, so the choice leaves no row marked in the list.
        m_menuTableView->deselectRow(path);
        Q_EMIT chosen(path.row);
    });
    hide();
}

ScopeMenu::~ScopeMenu() = default;

void ScopeMenu::setEntries(const QStringList &entries)
{
    m_entries = entries;
    m_menuTableView->reloadData();
}

void ScopeMenu::typeSelection(const QString &title)
{
    if (!m_selected) {
        // Opening also advances the counter, which cancels a pending hide. Open, close and reopen
        // give 1, 2 and 3; the timer of the closing holds 2, finds 3 and leaves the menu visible.
        ++m_closing;
        // The screen may have been resized since construction, so the layer and panel take its
        // present width; only the top stays as given.
        setGeometry(0, y(), parentWidget()->width(), parentWidget()->height() - y());
        m_panel->resize(parentWidget()->width() - 2 * kPanelLeft, m_panel->height());
        m_menuTitleLabel->resize(m_panel->width(), kTitleHeight);
        show();
        raise();
        // With five entries the panel grows to 230 points and the rows to 190.
        animateTo(panelHeight(), rowsHeight());
        m_selected = true;
        m_menuTitleLabel->setText(title);
        return;
    }
    animateTo(0, 0);
    m_selected = false;
    const int closing = ++m_closing;
    // Hiding waits as long as the animation runs; done at once, it would cut the shrinking off.
    Timer::singleShot(std::chrono::milliseconds(kAnimationMs), this, [this, closing] {
        if (closing == m_closing)
            hide();
    });
}

void ScopeMenu::menuDismissBtnClicked()
{
    // Setting the flag first makes typeSelection() take its closing branch even if the menu is
    // already closed. The title is not used there.
    m_selected = true;
    typeSelection(QString());
}

void ScopeMenu::animateTo(int panelHeight, int rowsHeight)
{
    // Starts from the geometry reached so far, so a menu reversed halfway moves on from there
    // without a jump.
    const QRect panel = m_panel->geometry();
    m_panelAnimation->stop();
    m_panelAnimation->setStartValue(panel);
    m_panelAnimation->setEndValue(QRect(panel.x(), panel.y(), panel.width(), panelHeight));
    const QRect rows = m_menuTableView->geometry();
    m_rowsAnimation->stop();
    m_rowsAnimation->setStartValue(rows);
    // The width comes from the panel, because typeSelection() resizes the panel but not the table.
    m_rowsAnimation->setEndValue(QRect(rows.x(), rows.y(), panel.width(), rowsHeight));
    m_panelAnimation->start();
    m_rowsAnimation->start();
}

// The press and the panel's geometry are both in this widget's coordinates, so they compare
// directly. Presses on the panel are taken without effect and do not reach the screen below.
void ScopeMenu::mousePressEvent(QMouseEvent *event)
{
    // A tap on the dimmed area around the panel closes the menu.
    if (!m_panel->geometry().contains(event->position().toPoint()))
        menuDismissBtnClicked();
}

#include "moc_scopemenu.cpp"
