/*
 * Builds a full-size dimming widget with a panel at its bottom edge, where the title, the choices
 * and cancel are placed by hand. A click on a button goes through clickButton(), which hides the
 * sheet, schedules its deletion and calls the handler at most once. Each resize lays the panel out
 * again from the number of buttons.
 */
#include "actionsheet.h"
#include "platform/ui/shownlabel.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

namespace {
constexpr int kRowHeight = 50;
constexpr int kTitleHeight = 44;
constexpr int kGap = 8;
} // namespace

ActionSheet::ActionSheet(const QString &title, const QString &cancelTitle, const QStringList &buttonTitles,
                         QWidget *view, Handler handler)
    : QWidget(view)
    , m_handler(std::move(handler))
    , m_panel(new QWidget(this))
    , m_title(new ShownLabel(title, m_panel))
{
    setObjectName(QStringLiteral("actionSheet"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#actionSheet { background-color: rgba(0, 0, 0, 100); }"));
    m_panel->setObjectName(QStringLiteral("actionSheetPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setStyleSheet(QStringLiteral("#actionSheetPanel { background-color: #efeff4; }"
                                          "QPushButton { background: white; border: none; font-size: 17px; color: #333333; }"));
    m_title->setObjectName(QStringLiteral("actionSheetTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setStyleSheet(QStringLiteral("color: #8f8f95; font-size: 13px; background: white;"));
    QStringList titles = buttonTitles;
    // Cancel goes last, so each choice keeps the index it has in the caller's list, and the button
    // list is never empty.
    titles << cancelTitle;
    for (int i = 0; i < titles.size(); ++i) {
        auto *button = new QPushButton(titles.at(i), m_panel);
        button->setObjectName(QStringLiteral("actionSheetButton%1").arg(i));
        connect(button, &QPushButton::clicked, this, [this, i] { clickButton(i); });
        m_buttons << button;
    }
    if (view)
        setGeometry(view->rect());
    // Needed here as well, since a widget not yet visible gets its resize event only when it is
    // shown.
    layoutPanel();
}

ActionSheet::~ActionSheet() = default;

ActionSheet *ActionSheet::show(const QString &title, const QString &cancelTitle, const QStringList &buttonTitles,
                               QWidget *view, Handler handler)
{
    auto *sheet = new ActionSheet(title, cancelTitle, buttonTitles, view, std::move(handler));
    // The qualified name is needed because the static show() hides the inherited one.
    sheet->QWidget::show();
    sheet->raise();
    return sheet;
}

void ActionSheet::clickButton(int index)
{
    if (index < 0 || index >= m_buttons.size())
        return;
    hide();
    deleteLater();
    if (m_handler) {
        // Moving the handler out first makes a second press before the deletion do nothing, and
        // keeps the function alive while it runs even if it destroys the sheet.
        const Handler handler = std::move(m_handler);
        m_handler = nullptr;
        handler(index);
    }
}

void ActionSheet::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPanel();
}

void ActionSheet::layoutPanel()
{
    const int w = width();
    const int choices = m_buttons.size() - 1;
    // Each choice takes its row and a one-pixel line: two choices give 44 + 2 * 51 + 8 + 50 = 204.
    const int panelHeight = kTitleHeight + choices * (kRowHeight + 1) + kGap + kRowHeight;
    m_panel->setGeometry(0, height() - panelHeight, w, panelHeight);
    m_title->setGeometry(0, 0, w, kTitleHeight);
    int y = kTitleHeight + 1;
    for (int i = 0; i < choices; ++i) {
        m_buttons.at(i)->setGeometry(0, y, w, kRowHeight);
        y += kRowHeight + 1;
    }
    // The loop leaves y one line past the last choice, hence the -1. With two choices y is 147, so
    // cancel starts at 154 and ends at the panel's 204.
    m_buttons.last()->setGeometry(0, y - 1 + kGap, w, kRowHeight);
}
