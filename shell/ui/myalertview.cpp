/*
 * Builds a dimmed overlay with a message box in the middle, in two forms that share one
 * constructor: a searching box with a spinner and a confirmation box with buttons. Static
 * functions create a box and add it to the key window; without one they do nothing. Both forms are
 * found again among the window's direct children and told apart by m_searching. A button press
 * takes the box down first and then, unless its tag is 0, reaches the delegate.
 */
#include "myalertview.h"

#include "platform/ui/images.h"
#include "platform/ui/outsidetext.h"
#include "platform/ui/window.h"
#include "shell/ui/shellimages.h"
#include "shell/util/util.h"
#include "platform/ui/shownlabel.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVariantAnimation>

namespace {
// The picture, label and button rectangles below are fixed numbers that fit this size, so they
// have to change with it.
const QSize kBoxSize(270, 130);
const QColor kMessageGrey(51, 51, 51);

QLabel *imageLabel(const QString &name, const QRect &frame, QWidget *parent)
{
    auto *label = new ShownLabel(parent);
    label->setGeometry(frame);
    label->setScaledContents(true);
    label->setPixmap(Images::named(name, frame.size()));
    return label;
}
} // namespace

const QString &MyAlertView::defaultMessage()
{
    static const QString text = QStringLiteral("正在搜索智能手环，请点亮手环，并一直长按，保证手环处于配对状态！");
    return text;
}

MyAlertView::MyAlertView(const QString &message, bool searching)
    : m_searching(searching)
    , m_tag(kTag)
{
    ensureShellImages();
    setObjectName(searching ? QStringLiteral("myAlertSearching") : QStringLiteral("myAlertView"));
    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("myAlertBox"));
    m_box->resize(kBoxSize);
    imageLabel(QStringLiteral("alert_blue.png"), QRect(0, 0, 270, 130), m_box);
    // Inset by 1 and only 90 high, so the picture beneath shows as a thin edge and as the strip
    // that holds the buttons or spinner.
    imageLabel(QStringLiteral("alert_white.png"), QRect(1, 1, 268, 90), m_box);
    auto *label = new ShownLabel(m_box);
    label->setObjectName(QStringLiteral("myAlertMessage"));
    label->setGeometry(8, 15, 252, 75);
    // A message that contains markup is shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPixelSize(17);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kMessageGrey);
    label->setPalette(palette);
    // A notice box holds a few lines: the bound of a line, not of a body.
    label->setText(message.isEmpty() ? defaultMessage() : OutsideText::shortened(message));

    // The layer darkens from 0.4 to 0.25 as it appears.
    auto *fade = new QVariantAnimation(this);
    fade->setStartValue(0.4);
    fade->setEndValue(0.25);
    fade->setDuration(500);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    // Each step stores the new opacity and repaints; halfway, at 250 ms, it is 0.325. m_dim starts
    // at 0.4 as well, so a paint before the first step does not jump.
    connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_dim = v.toReal();
        update();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

MyAlertView::~MyAlertView() = default;

void MyAlertView::showLoadingViewWithMessage(const QString &message)
{
    Window *window = Window::keyWindow();
    if (!window)
        return;
    auto *box = new MyAlertView(message, true);
    auto *spinner = new ShownLabel(box->m_box);
    spinner->setObjectName(QStringLiteral("myAlertSpinner"));
    spinner->setGeometry(126, 101, 20, 20);
    // A radius of half the 20-point side turns the square border into a ring.
    spinner->setStyleSheet(QStringLiteral("border: 2px solid white; border-radius: 10px;"));
    window->addOverlay(box);
}

void MyAlertView::hideLoadingView()
{
    for (MyAlertView *box : onWindow()) {
        // The flag decides, not the tag, which both forms share. Confirmation boxes are passed
        // over, and the return leaves further searching boxes up.
        if (box->isSearching()) {
            Window::removeOverlay(box);
            return;
        }
    }
}

MyAlertView *MyAlertView::showWithMessage(const QString &message, MyAlertVideDelegate *delegate,
                                          const QString &cancelButtonTitle, const QString &otherButtonTitle)
{
    Window *window = Window::keyWindow();
    if (!window)
        return nullptr;
    auto *box = new MyAlertView(message, false);
    box->m_delegate = delegate;
    if (!otherButtonTitle.isEmpty()) {
        // The left button covers 1 to 133 and the right one 135 to 267, with one point between
        // them.
        box->addButton(cancelButtonTitle, 0, QRect(1, 92, 133, 37), false);
        box->addButton(otherButtonTitle, 1, QRect(135, 92, 133, 37), true);
    } else {
        // The single button takes tag 1 although it bears the cancel title, because tag 0 is not
        // reported.
        box->addButton(cancelButtonTitle, 1, QRect(1, 92, 268, 37), true);
    }
    window->addOverlay(box);
    return box;
}

QList<MyAlertView *> MyAlertView::onWindow(Window *window)
{
    if (!window)
        window = Window::keyWindow();
    if (!window)
        return {};
    return window->findChildren<MyAlertView *>(QString(), Qt::FindDirectChildrenOnly);
}

QString MyAlertView::message() const
{
    // Read back from the label, so this is the text on show: the default for an empty message, or
    // the shortened form of a long one.
    auto *label = findChild<QLabel *>(QStringLiteral("myAlertMessage"));
    return label ? label->text() : QString();
}

void MyAlertView::addButton(const QString &title, int tag, const QRect &frame, bool filled)
{
    auto *button = new QPushButton(title, m_box);
    button->setObjectName(QStringLiteral("myAlertButton%1").arg(tag));
    button->setGeometry(frame);
    button->setFlat(true);
    button->setStyleSheet(filled ? QStringLiteral("QPushButton { background: #20c1d7; color: white; border: none; }")
                                 : QStringLiteral("QPushButton { background: white; color: #20c1d7; border: none; }"));
    // A press counts when it is released over the button (QPushButton::clicked).
    connect(button, &QPushButton::clicked, this, [this, tag] { onLeftOrRightButtonSelected(tag); });
}

void MyAlertView::onLeftOrRightButtonSelected(int tag)
{
    // A press that arrives once the box is out of sight counts for nothing.
    if (isHidden())
        return;
    // Taken down before the delegate is told, so a box the delegate opens does not meet this one.
    // This object is still used below, so the removal must not delete it at once.
    Window::removeOverlay(this);
    if (tag != 0 && m_delegate)
        m_delegate->myAlertView(this, tag);
}

void MyAlertView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    // Opacity becomes alpha: 0.4 gives 102, and 0.25 gives 63.75, rounded to 64.
    painter.fillRect(rect(), QColor(0, 0, 0, qRound(m_dim * 255)));
    // The pictures are children of the box and draw over this fill.
    painter.fillRect(m_box->geometry(), Util::getStatusColor());
}

void MyAlertView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // In a window 320 wide the box starts at (320 - 270) / 2 = 25.
    m_box->move((width() - kBoxSize.width()) / 2, (height() - kBoxSize.height()) / 2);
}

#include "moc_myalertview.cpp"
