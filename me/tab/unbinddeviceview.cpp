/*
 * Shows a question over the key window and passes on the answer. showOnKeyWindow() builds the view
 * and hands it to the window as an overlay; the constructor lays out a box of fixed size and
 * starts a fade. Each fade step stores the darkness in m_dim for paintEvent() to use, while
 * resizeEvent() keeps the box centred. Both buttons lead to onLeftOrRightButtonSelected(), which
 * removes the overlay and then calls the stored callback.
 */
#include "unbinddeviceview.h"

#include "platform/ui/images.h"
#include "platform/ui/window.h"
#include "shell/ui/shellimages.h"
#include "platform/ui/shownlabel.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVariantAnimation>

namespace {

const QSize kBox(270, 130);

// The tag only goes into the object name (tag 1 gives "unbindButton1"); what a press reports is
// fixed by the lambda connected to it.
QPushButton *boxButton(QWidget *box, const QString &title, int tag, const QRect &frame, const QString &style)
{
    auto *button = new QPushButton(title, box);
    button->setObjectName(QStringLiteral("unbindButton%1").arg(tag));
    button->setGeometry(frame);
    button->setFlat(true);
    button->setStyleSheet(style);
    return button;
}

} // namespace

UnbindDeviceView::UnbindDeviceView(Selected onSelected)
    : m_onSelected(std::move(onSelected))
{
    ensureShellImages();
    setObjectName(QStringLiteral("unbindDeviceView"));
    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("unbindDeviceBox"));
    m_box->resize(kBox);
    // Siblings made later lie on top, so the pictures come before the text and buttons. The white
    // one ends at row 90 and the buttons start at 92, which leaves a blue line at row 91.
    for (const auto &[name, frame] : {std::pair{QStringLiteral("alert_blue.png"), QRect(0, 0, 270, 130)},
                                      std::pair{QStringLiteral("alert_white.png"), QRect(1, 1, 268, 90)}}) {
        auto *image = new ShownLabel(m_box);
        image->setGeometry(frame);
        image->setScaledContents(true);
        image->setPixmap(Images::named(name, frame.size()));
    }
    auto *text = new ShownLabel(QStringLiteral("开启手机计步将会自动解绑设备，同时今天的设备数据将被清零，确定开启吗？"), m_box);
    text->setObjectName(QStringLiteral("unbindMessage"));
    text->setGeometry(8, 15, 252, 75);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("font-size: 17px; color: #333333;"));
    QPushButton *keep = boxButton(m_box, QStringLiteral("不开启"), kKeepTag, QRect(1, 92, 133, 37),
                                  QStringLiteral("QPushButton { background: white; color: #7A7E83; border: none; }"));
    // 135.5 points in the design: on whole pixels the half point goes to the gap.
    QPushButton *open = boxButton(m_box, QStringLiteral("开启"), kOpenTag, QRect(136, 92, 133, 37),
                                  QStringLiteral("QPushButton { background: #20C1D7; color: white; border: none; }"));
    connect(keep, &QPushButton::clicked, this, [this] { onLeftOrRightButtonSelected(kKeepTag); });
    connect(open, &QPushButton::clicked, this, [this] { onLeftOrRightButtonSelected(kOpenTag); });

    // The layer settles from black at 0.4 to 0.25 as it appears.
    auto *fade = new QVariantAnimation(this);
    fade->setStartValue(0.4);
    fade->setEndValue(0.25);
    fade->setDuration(500);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_dim = value.toReal();
        update();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

UnbindDeviceView::~UnbindDeviceView() = default;

UnbindDeviceView *UnbindDeviceView::showOnKeyWindow(Selected onSelected)
{
    Window *window = Window::keyWindow();
    if (!window)
        return nullptr;
    auto *view = new UnbindDeviceView(std::move(onSelected));
    window->addOverlay(view);
    return view;
}

void UnbindDeviceView::onLeftOrRightButtonSelected(int tag)
{
    // A press that arrives once the view is hidden gives no second answer.
    if (isHidden())
        return;
    // Taken off first: what the answer starts (a request, notifications) sees no overlay.
    Selected onSelected = std::move(m_onSelected);
    Window::removeOverlay(this);
    if (onSelected)
        onSelected(tag);
}

void UnbindDeviceView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    // The alpha goes from 102 (0.4 * 255) down to 64 (63.75 rounded).
    painter.fillRect(rect(), QColor(0, 0, 0, qRound(m_dim * 255)));
}

void UnbindDeviceView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A view 370 wide puts the box at x = 50; one narrower than the box gives a negative x,
    // cutting both sides alike.
    m_box->move((width() - kBox.width()) / 2, (height() - kBox.height()) / 2);
}

#include "moc_unbinddeviceview.cpp"
