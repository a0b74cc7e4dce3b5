/*
 * Puts a dimmed layer over the key window with at most one small panel near its middle.
 * showWithType() builds the view with all its panels, shows the one its type picks, adds the view
 * to the window and then places the panels. A button press goes through close() first and then,
 * where the choice matters, to the delegate; a refused phone number leaves the view open. The
 * order in which buildPanels() makes the panels is tied to the type numbers, because panel() finds
 * its panel by index.
 */
#include "zrtwaitingview.h"

#include "platform/timer.h"
#include "platform/ui/images.h"
#include "platform/ui/toast.h"
#include "platform/ui/window.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"
#include "shell/ui/shellimages.h"
#include "shell/ui/textfieldlook.h"
#include "platform/ui/shownlabel.h"
#include "platform/ui/outsidetext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {
constexpr int kPanelWidth = 260;
constexpr int kPhoneLength = 11;

bool isPhoneEntry(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{11}$"));
    return digits.match(text).hasMatch();
}
} // namespace

ZRTWaitingView::ZRTWaitingView(int type)
    : m_type(type)
{
    // Has to come before buildPanels(), which already asks Images for the first waiting frame.
    ensureShellImages();
    setObjectName(QStringLiteral("zrtWaitingView"));
    buildPanels();
}

ZRTWaitingView::~ZRTWaitingView() = default;

ZRTWaitingView *ZRTWaitingView::showWithType(int type, ZRTWaitingViewDelegate *delegate)
{
    if (type < Waiting || type > Bare)
        return nullptr;
    Window *window = Window::keyWindow();
    if (!window)
        return nullptr;
    // A message box replaces the overlays already on the window; the other types are added on top
    // of them. The new view is not in the window yet, so it cannot close itself here.
    if (type == Message)
        dissmiss();
    auto *view = new ZRTWaitingView(type);
    view->m_delegate = delegate;
    if (QWidget *shown = view->panel())
        shown->show();
    if (type == Waiting) {
        view->m_animation = new Timer(view);
        connect(view->m_animation, &Timer::timeout, view,
                [view] { view->showWaitingFrame(view->m_frame % kWaitingFrames + 1); });
        // Whole milliseconds: 1000 / 12 gives 83, so a round of twelve frames takes 996 ms. The
        // frame number wraps from 12 back to 1, as 12 % 12 + 1 = 1.
        view->m_animation->start(1000ms / kWaitingFrames, true);
    } else if (type == PrizeSuccess) {
        const auto member = AppDelegate::instance().userInfo();
        // Only a member whose own phone is a full number gets the prize phone filled in.
        if (member && member->telePhone().size() == kPhoneLength)
            view->m_telephoneTextField->setText(OutsideText::shortened(member->prizeTelephone()));
    }
    window->addOverlay(view);
    // placePanels() reads the overlay's own width and height, so it follows addOverlay().
    view->placePanels();
    return view;
}

ZRTWaitingView *ZRTWaitingView::showWithType(int type, const QString &message, ZRTWaitingViewDelegate *delegate)
{
    ZRTWaitingView *view = showWithType(type, delegate);
    if (view) {
        // Both labels exist whatever the type, since the constructor builds all five panels; only
        // the visible panel's text is seen.
        view->m_messageLabel->setText(message);
        view->m_prizeSuccessLabel->setText(message);
    }
    return view;
}

void ZRTWaitingView::dissmiss()
{
    // The list is a snapshot, so removing a view from the window does not disturb the loop. A view
    // that is already hidden is passed over by close().
    for (ZRTWaitingView *view : onKeyWindow())
        view->close();
}

QList<ZRTWaitingView *> ZRTWaitingView::onKeyWindow()
{
    Window *window = Window::keyWindow();
    if (!window)
        return {};
    return window->findChildren<ZRTWaitingView *>(QString(), Qt::FindDirectChildrenOnly);
}

QWidget *ZRTWaitingView::panel() const
{
    // Types count from 1 and the list from 0: PrizeSuccess (3) is at index 2. Bare passes the
    // check in showWithType() but has no entry here.
    return m_type >= Waiting && m_type <= Delete ? m_panels.at(m_type - 1) : nullptr;
}

QWidget *ZRTWaitingView::makePanel(const QString &name, const QString &title)
{
    auto *panel = new QWidget(this);
    panel->setObjectName(name);
    panel->setAttribute(Qt::WA_StyledBackground);
    // The selector names this one widget, so the white background and round corners do not spread
    // to the labels and buttons inside.
    panel->setStyleSheet(QStringLiteral("QWidget#%1 { background: white; border-radius: 5px; }").arg(name));
    panel->setFixedWidth(kPanelWidth);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(14, 14, 14, 14);
    if (!title.isEmpty()) {
        auto *label = new ShownLabel(title, panel);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        layout->addWidget(label);
    }
    // Without an explicit hide, every panel would appear together with the overlay. showWithType()
    // shows just one again.
    panel->hide();
    m_panels.append(panel);
    return panel;
}

QPushButton *ZRTWaitingView::addButton(QWidget *panel, const QString &name, const QString &title)
{
    auto *button = new QPushButton(title, panel);
    button->setObjectName(name);
    button->setStyleSheet(QStringLiteral("QPushButton { background: #20c1d7; color: white; border: none;"
                                         " border-radius: 4px; padding: 8px; }"));
    // Needs the layout makePanel() installs; widgets stand from top to bottom in the order they
    // are added.
    panel->layout()->addWidget(button);
    return button;
}

void ZRTWaitingView::buildPanels()
{
    // 1: waiting for the draw.
    QWidget *waiting = makePanel(QStringLiteral("prizeWaitingContentView"), QStringLiteral("正在抽奖，请稍候"));
    m_loadingImageView = new ShownLabel(waiting);
    m_loadingImageView->setObjectName(QStringLiteral("loadingImageView"));
    m_loadingImageView->setAlignment(Qt::AlignCenter);
    m_loadingImageView->setMinimumHeight(60);
    m_loadingImageView->setStyleSheet(QStringLiteral("background: #20c1d7; border-radius: 4px;"));
    waiting->layout()->addWidget(m_loadingImageView);
    showWaitingFrame(1);
    connect(addButton(waiting, QStringLiteral("giveUpBtn"), QStringLiteral("放弃")), &QPushButton::clicked, this,
            [this] { close(); });

    // 2: the draw failed.
    QWidget *fail = makePanel(QStringLiteral("prizeFailContentView"), QStringLiteral("很遗憾，没有抽中"));
    connect(addButton(fail, QStringLiteral("prizeAgainBtn"), QStringLiteral("再抽一次")), &QPushButton::clicked, this,
            [this] {
                close();
                if (m_delegate)
                    m_delegate->finishPrizeAgainBtnClicked();
            });
    // The waiting and delete panels have a button of this object name too, so a lookup by name
    // must start from the panel.
    connect(addButton(fail, QStringLiteral("giveUpBtn"), QStringLiteral("放弃")), &QPushButton::clicked, this,
            [this] { close(); });

    // 3: a prize won; the phone number for its delivery.
    QWidget *success = makePanel(QStringLiteral("prizeSuccessContentView"), QStringLiteral("恭喜您中奖了"));
    m_prizeSuccessLabel = new ShownLabel(success);
    m_prizeSuccessLabel->setObjectName(QStringLiteral("prizeSuccessLabel"));
    m_prizeSuccessLabel->setTextFormat(Qt::PlainText);
    m_prizeSuccessLabel->setWordWrap(true);
    m_prizeSuccessLabel->setAlignment(Qt::AlignCenter);
    success->layout()->addWidget(m_prizeSuccessLabel);
    m_telephoneTextField = new QLineEdit(success);
    m_telephoneTextField->setObjectName(QStringLiteral("telephoneTextField"));
    m_telephoneTextField->setPlaceholderText(QStringLiteral("请输入手机号"));
    TextFieldLook::apply(m_telephoneTextField);
    m_telephoneTextField->setInputMethodHints(Qt::ImhDigitsOnly);
    m_telephoneTextField->setMaxLength(kPhoneLength);
    // Only digits go into the phone entry.
    m_telephoneTextField->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_telephoneTextField));
    success->layout()->addWidget(m_telephoneTextField);
    connect(addButton(success, QStringLiteral("submitBtn"), QStringLiteral("提交")), &QPushButton::clicked, this,
            [this] { submitBtnClicked(); });

    // 4: a message box.
    QWidget *alert = makePanel(QStringLiteral("alertContentView"), {});
    m_messageLabel = new ShownLabel(alert);
    m_messageLabel->setObjectName(QStringLiteral("messageLabel"));
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setAlignment(Qt::AlignCenter);
    alert->layout()->addWidget(m_messageLabel);
    connect(addButton(alert, QStringLiteral("okBtn"), QStringLiteral("确定")), &QPushButton::clicked, this, [this] {
        close();
        if (m_delegate)
            m_delegate->finishOKBtnClicked();
    });

    // 5: confirming a delete. The overlay closes on the press, so one confirmation sends one delete.
    QWidget *del = makePanel(QStringLiteral("deleteBgContentView"), QStringLiteral("确定要删除吗？"));
    connect(addButton(del, QStringLiteral("deleteBtn"), QStringLiteral("删除")), &QPushButton::clicked, this, [this] {
        // close() does nothing on a hidden view, but the delegate call after it would still run,
        // so a second press has to be stopped here.
        if (isHidden())
            return;
        close();
        if (m_delegate)
            m_delegate->finishDeleteBtnClicked();
    });
    connect(addButton(del, QStringLiteral("giveUpBtn"), QStringLiteral("取消")), &QPushButton::clicked, this,
            [this] { close(); });
}

void ZRTWaitingView::placePanels()
{
    int centreY = height() / 2;
    // Only these two exact heights move the centre up: 568 gives 284 - 15 = 269, and 480 gives 240
    // - 50 = 190.
    if (height() == 568)
        centreY -= 15;
    else if (height() == 480)
        centreY -= 50;
    for (QWidget *panel : std::as_const(m_panels)) {
        // Hidden panels are sized and placed too. The width is fixed, so only the height follows
        // the content.
        panel->adjustSize();
        panel->move((width() - panel->width()) / 2, centreY - panel->height() / 2);
    }
}

void ZRTWaitingView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePanels();
}

void ZRTWaitingView::mousePressEvent(QMouseEvent *event)
{
    // The background (anything outside the panel) closes the overlay.
    QWidget *shown = panel();
    // Labels pass their presses up to the overlay, so a press inside the panel can arrive here and
    // must not close it. With no panel, any press closes.
    if (!shown || !shown->geometry().contains(event->position().toPoint()))
        close();
}

void ZRTWaitingView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, 100));
}

// Takes the place of QWidget::close() within this class. The button handlers read m_delegate after
// this returns, so removing the overlay must not destroy the view at once.
void ZRTWaitingView::close()
{
    if (isHidden())
        return;
    if (m_animation)
        m_animation->stop();
    Window::removeOverlay(this);
}

void ZRTWaitingView::submitBtnClicked()
{
    const QString phone = m_telephoneTextField->text();
    auto *window = qobject_cast<Window *>(parentWidget());
    if (phone.isEmpty()) {
        Toast::showText(QStringLiteral("手机号不能为空"), 1000ms, window, Toast::Position::Center);
        return;
    }
    // The field's validator also accepts short numbers, and setText() does not apply it to the
    // filled-in phone. An entry like "12345" is therefore refused here.
    if (!isPhoneEntry(phone)) {
        Toast::showText(QStringLiteral("手机号不正确哦"), 1000ms, window, Toast::Position::Center);
        return;
    }
    close();
    if (m_delegate)
        m_delegate->finishSubmitBtnClickedWithTelephone(phone);
}

void ZRTWaitingView::showWaitingFrame(int frame)
{
    m_frame = frame;
    const QPixmap pixmap = Images::named(QStringLiteral("loading_imageWhite%1.png").arg(frame));
    // A missing picture leaves the previous one standing. m_frame has moved on already, so the
    // animation continues with the next frame.
    if (!pixmap.isNull())
        m_loadingImageView->setPixmap(pixmap);
}

#include "moc_zrtwaitingview.cpp"
