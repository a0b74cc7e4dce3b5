/*
 * Shows a darkened layer with a centred box that holds a message and one or two buttons. Static
 * factories fix the box size, the text and the button frames, then either hand the dialog to the
 * key window as an overlay or lay it over a given view. A press passes the button's tag to the
 * caller's action, then the dialog hides and disposes of itself, so a caller must not delete it or
 * keep a bare pointer past the press. The message and the buttons get fixed object names when they
 * are added, and the lookups rely on those names.
 */
#include "equipmentdialog.h"

#include "platform/ui/drawntext.h"
#include "platform/ui/images.h"
#include "platform/ui/window.h"
#include "platform/ui/shownlabel.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVariantAnimation>

#include <cmath>

namespace {
const QColor kLeftTitle(122, 126, 131);
const QColor kAppBlue(32, 193, 215);
// The button frames below add up to this width: 1 edge, 133 left button, 1 gap, 134 right button,
// 1 edge make 270. Change them together.
constexpr int kBoxWidth = 270;
constexpr int kButtonHeight = 37;

// Draws the border by layering: the blue picture fills the box and the white one covers it except
// for the edges and the button strip. For a box of 130 the white part is 90 high, rows 1 to 90, so
// row 91 stays blue as the line above buttons that start at 92.
void frameBox(QWidget *box)
{
    const QRect outer(QPoint(0, 0), box->size());
    auto *blue = new ShownLabel(box);
    blue->setGeometry(outer);
    blue->setScaledContents(true);
    blue->setPixmap(Images::named(QStringLiteral("alert_blue.png"), outer.size()));
    auto *white = new ShownLabel(box);
    const QRect inner = outer.adjusted(1, 1, -1, -(kButtonHeight + 2));
    white->setGeometry(inner);
    white->setScaledContents(true);
    white->setPixmap(Images::named(QStringLiteral("alert_white.png"), inner.size()));
}
} // namespace

EquipmentDialog::EquipmentDialog(const QSize &box, QWidget *parent, Action action)
    : QWidget(parent)
    , m_box(new QWidget(this))
    , m_action(std::move(action))
{
    setObjectName(QStringLiteral("equipmentDialog"));
    m_box->setObjectName(QStringLiteral("equipmentDialogBox"));
    // The box needs its final size before it is framed, since the frame pictures are measured from
    // it once and do not follow a later resize.
    m_box->resize(box);
    // The frame goes in first, because later siblings are stacked above earlier ones: the message
    // and buttons must lie on top of it.
    frameBox(m_box);
    auto *fade = new QVariantAnimation(this);
    fade->setStartValue(0.4);
    fade->setEndValue(0.25);
    fade->setDuration(500);
    connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_dim = value.toReal();
        update();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// Returns null when there is no key window, and the action is then dropped without being called.
// The dialog starts without a parent and is handed to the window as an overlay.
EquipmentDialog *EquipmentDialog::addDevice(Action action)
{
    Window *window = Window::keyWindow();
    if (!window)
        return nullptr;
    auto *dialog = new EquipmentDialog(QSize(kBoxWidth, 130), nullptr, std::move(action));
    dialog->addMessage(QStringLiteral("您正在使用手机计步,如果切换到设备计步,则今天的手机步数将被清零,确定绑定设备么？"),
                       QRect(10, 10, 250, 72), 17, QColor(51, 51, 51), Qt::AlignCenter);
    dialog->addButton(QStringLiteral("取消"), 0, QRect(1, 92, 133, kButtonHeight), false);
    dialog->addButton(QStringLiteral("确定"), 1, QRect(135, 92, 134, kButtonHeight), true);
    window->addOverlay(dialog);
    return dialog;
}

EquipmentDialog *EquipmentDialog::unbindDevice(QWidget *view, bool coprocessor, Action action)
{
    constexpr int kBoxHeight = 231;
    constexpr int kButtonTop = kBoxHeight - kButtonHeight - 1;
    auto *dialog = new EquipmentDialog(QSize(kBoxWidth, kBoxHeight), view, std::move(action));
    auto *picture = new ShownLabel(dialog->m_box);
    picture->setObjectName(QStringLiteral("toastShenyong"));
    picture->setGeometry(24, 6, 222, 104);
    picture->setScaledContents(true);
    picture->setPixmap(Images::named(QStringLiteral("toast_shenyong.png"), QSize(222, 104)));
    const QString first = coprocessor ? QStringLiteral("解绑之后将自动切换成手机记步,今日步数会有变化")
                                      : QStringLiteral("解绑之后将自动切换成手机记步,设备数据将被清除");
    const QString text = first + QLatin1Char('\n') + QStringLiteral("之前未上传的数据也将不再保留");
    // The label gets its width and font first with a height of 0, since the text can be measured
    // only once both are known.
    QLabel *message = dialog->addMessage(text, QRect(14, 0, 242, 0), 16, QColor(102, 102, 102), Qt::AlignLeft | Qt::AlignVCenter);
    // Its three lines as drawn (the Han face's lines are taller than the Latin face's
    // metrics say), centred between the picture and the white card's end above the buttons.
    const int top = picture->geometry().bottom() + 1;
    const int bottom = kButtonTop - 1;
    // The text height is capped at the free room. The picture ends at row 109, so top is 110, and
    // bottom is 192, which leaves 82; a text of 66 then starts at 110 + (82 - 66) / 2 = 118.
    const int height = std::min(bottom - top, int(std::ceil(DrawnText::layout(text, message->font(), message->width()).height)));
    message->setGeometry(14, top + (bottom - top - height) / 2, 242, height);
    dialog->addButton(QStringLiteral("仍然解绑"), 0, QRect(1, kButtonTop, 133, kButtonHeight), false);
    dialog->addButton(QStringLiteral("再想想"), 1, QRect(135, kButtonTop, 134, kButtonHeight), true);
    dialog->placeOn(view);
    return dialog;
}

EquipmentDialog *EquipmentDialog::alert(QWidget *view, const QString &text)
{
    auto *dialog = new EquipmentDialog(QSize(kBoxWidth, 114), view, {});
    dialog->addMessage(text, QRect(10, 6, 250, 64), 17, QColor(51, 51, 51), Qt::AlignCenter);
    dialog->addButton(QStringLiteral("确定"), 1, QRect(1, 76, 268, kButtonHeight), true);
    dialog->placeOn(view);
    return dialog;
}

// The view must not be null and must be the dialog's parent, because the event filter compares the
// watched object with the parent.
void EquipmentDialog::placeOn(QWidget *view)
{
    setGeometry(view->rect());
    view->installEventFilter(this);
    show();
    raise();
}

QList<EquipmentDialog *> EquipmentDialog::on(QWidget *parent)
{
    if (!parent)
        return {};
    // Direct children are enough, and dialogs that belong to nested views are left out.
    return parent->findChildren<EquipmentDialog *>(QString(), Qt::FindDirectChildrenOnly);
}

QString EquipmentDialog::message() const
{
    auto *label = m_box->findChild<QLabel *>(QStringLiteral("equipmentDialogMessage"));
    return label ? label->text() : QString();
}

void EquipmentDialog::press(int tag)
{
    // A real click on the button, so the action and the removal run just as for a tap. A tag
    // without a button does nothing.
    if (auto *button = m_box->findChild<QPushButton *>(QStringLiteral("equipmentDialogButton%1").arg(tag)))
        button->click();
}

QLabel *EquipmentDialog::addMessage(const QString &text, const QRect &frame, int pixelSize, const QColor &colour,
                                    Qt::Alignment align)
{
    auto *label = new ShownLabel(m_box);
    label->setObjectName(QStringLiteral("equipmentDialogMessage"));
    label->setGeometry(frame);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(align);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setText(text);
    return label;
}

void EquipmentDialog::addButton(const QString &title, int tag, const QRect &frame, bool filled)
{
    auto *button = new QPushButton(title, m_box);
    button->setObjectName(QStringLiteral("equipmentDialogButton%1").arg(tag));
    button->setGeometry(frame);
    button->setFlat(true);
    const QColor text = filled ? QColor(Qt::white) : kLeftTitle;
    const QColor back = filled ? kAppBlue : QColor(Qt::white);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; font-size: 16px; }")
                              .arg(back.name(), text.name()));
    // The action runs before the dialog is hidden and removed. An overlay is taken off through the
    // window that holds it; a dialog on a view deletes itself later, not in the middle of its own
    // button's signal.
    connect(button, &QPushButton::clicked, this, [this, tag] {
        // The action may open another dialog or leave the screen: this one goes after it.
        if (m_action)
            m_action(tag);
        hide();
        if (qobject_cast<Window *>(parentWidget()))
            Window::removeOverlay(this);
        else
            deleteLater();
    });
}

void EquipmentDialog::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    // The opacity becomes an alpha from 0 to 255: 0.4 gives 102 at the start and 0.25 gives 64 at
    // the end.
    painter.fillRect(rect(), QColor(0, 0, 0, qRound(m_dim * 255)));
}

void EquipmentDialog::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Keeps the box centred at whatever size the layer gets: a layer 375 wide puts a box of 270 at
    // x = 52.
    m_box->move((width() - m_box->width()) / 2, (height() - m_box->height()) / 2);
}

bool EquipmentDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A dialog on a screen's view covers the whole view, also when it is laid out again.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The event is watched, not consumed, so the view still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

#include "moc_equipmentdialog.cpp"
