/*
 * Builds a dimming overlay with a centred box of labels and buttons, and reports one answer per
 * alert. The constructor only assembles the widgets; showOn() puts the overlay on a window and
 * then places the box. Button presses and calls from code both end in
 * dismissWithClickedButtonIndex(), where m_done lets only the first through.
 */
#include "alertview.h"

#include "window.h"
#include "shownlabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kBoxWidth = 270;
} // namespace

AlertView::AlertView(const QString &title, const QString &message, const QString &cancelButtonTitle,
                     const QStringList &otherButtonTitles, ClickHandler onClick)
    : m_onClick(std::move(onClick))
{
    setObjectName(QStringLiteral("alertView"));
    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("alertBox"));
    m_box->setAttribute(Qt::WA_StyledBackground);
    m_box->setStyleSheet(QStringLiteral("QWidget#alertBox { background: white; border-radius: 12px; }"));
    auto *layout = new QVBoxLayout(m_box);
    layout->setContentsMargins(16, 18, 16, 10);
    m_title = new ShownLabel(title, m_box);
    m_title->setObjectName(QStringLiteral("alertTitle"));
    m_message = new ShownLabel(message, m_box);
    m_message->setObjectName(QStringLiteral("alertMessage"));
    for (QLabel *label : {m_title, m_message}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        // An empty title or message is hidden, so the layout leaves no gap for it.
        label->setVisible(!label->text().isEmpty());
        layout->addWidget(label);
    }
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);

    auto *row = new QHBoxLayout;
    QStringList titles;
    if (!cancelButtonTitle.isEmpty())
        titles << cancelButtonTitle;
    titles << otherButtonTitles;
    // The position in titles is the index reported: with a cancel title and two others they are 0,
    // 1 and 2; without a cancel title the first other button is 0.
    for (qsizetype i = 0; i < titles.size(); ++i) {
        auto *button = new QPushButton(titles.at(i), m_box);
        button->setObjectName(QStringLiteral("alertButton%1").arg(i));
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("color: #007aff; padding: 8px;"));
        connect(button, &QPushButton::clicked, this, [this, i] { dismissWithClickedButtonIndex(int(i)); });
        m_buttons.append(button);
        row->addWidget(button);
    }
    layout->addLayout(row);
}

AlertView::~AlertView() = default;

bool AlertView::showOn(Window *window)
{
    if (!window)
        window = Window::keyWindow();
    if (!window)
        return false;
    window->addOverlay(this);
    m_box->setFixedWidth(kBoxWidth);
    m_box->adjustSize();
    // Centring needs the overlay's size and the box's final height, so it follows addOverlay() and
    // adjustSize(). An overlay 400 wide puts the box at (400 - 270) / 2 = 65.
    m_box->move((width() - m_box->width()) / 2, (height() - m_box->height()) / 2);
    return true;
}

void AlertView::dismissWithClickedButtonIndex(int index)
{
    if (m_done)
        return;
    // Set before anyone is told, so a slot or handler that dismisses again returns at once. The
    // signal goes out before the handler runs. The index is passed on unchecked.
    m_done = true;
    Window::removeOverlay(this);
    Q_EMIT clickedButton(index);
    if (m_onClick)
        m_onClick(this, index);
}

QString AlertView::buttonTitle(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index)->text() : QString();
}

QString AlertView::title() const
{
    return m_title->text();
}

QString AlertView::message() const
{
    return m_message->text();
}

void AlertView::setMessageAlignment(Qt::Alignment alignment)
{
    m_message->setAlignment(alignment);
}

AlertView *AlertView::showMessage(const QString &title, const QString &message, const QString &buttonTitle)
{
    auto *alert = new AlertView(title, message, buttonTitle);
    // Without a window nothing has taken the alert over, so it is deleted here and the caller gets
    // null.
    if (!alert->showOn()) {
        delete alert;
        return nullptr;
    }
    return alert;
}

void AlertView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, 100));
}

#include "moc_alertview.cpp"
