/*
 * Paints a spinning ring in a dark box over a view and follows that view's size through an event
 * filter. The usual path is showHUDAddedTo(), then hideHUDForView(), which finds the overlay among
 * the view's children, so the caller need not keep a pointer. A looping animation advances the
 * angle and repaints the box. The label and the cancel button share the box's lower part, and
 * paintEvent() raises the ring when either is there.
 */
#include "progresshud.h"
#include "shownlabel.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVariantAnimation>

namespace {
constexpr int kBoxSize = 100;
constexpr int kSpinnerRadius = 16;
} // namespace

ProgressHUD::ProgressHUD(QWidget *view)
    : QWidget(view)
{
    setObjectName(QStringLiteral("progressHUD"));
    m_label = new ShownLabel(this);
    m_label->setObjectName(QStringLiteral("progressHUDLabel"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setStyleSheet(QStringLiteral("color: white;"));
    m_label->hide();
    m_spin = new QVariantAnimation(this);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(1000);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_angle = v.toReal();
        update(boxRect());
    });
    if (view) {
        setGeometry(view->rect());
        view->installEventFilter(this);
    }
    // An explicit hide keeps the overlay from appearing together with a view that is shown later.
    hide();
}

ProgressHUD::~ProgressHUD() = default;

ProgressHUD *ProgressHUD::showHUDAddedTo(QWidget *view, bool animated)
{
    if (!view)
        return nullptr;
    auto *hud = new ProgressHUD(view);
    hud->showAnimated(animated);
    return hud;
}

bool ProgressHUD::hideHUDForView(QWidget *view, bool animated)
{
    ProgressHUD *hud = HUDForView(view);
    if (!hud)
        return false;
    // Overrides the owner's choice: an overlay hidden this way is deleted.
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hideAnimated(animated);
    return true;
}

ProgressHUD *ProgressHUD::HUDForView(QWidget *view)
{
    if (!view)
        return nullptr;
    const auto huds = view->findChildren<ProgressHUD *>(QString(), Qt::FindDirectChildrenOnly);
    // raise() moves a widget to the end of its parent's children, so the search runs backwards.
    // isHidden() skips overlays awaiting deletion, yet finds one in a view not on screen.
    for (auto it = huds.crbegin(); it != huds.crend(); ++it)
        if (!(*it)->isHidden())
            return *it;
    return nullptr;
}

void ProgressHUD::setLabelText(const QString &text)
{
    m_label->setText(text);
    // The text is kept while the cancel button is there, though the label stays hidden.
    m_label->setVisible(!text.isEmpty() && !m_cancel);
    layoutBox();
    update();
}

void ProgressHUD::setCancelButtonText(const QString &text)
{
    if (!m_cancel) {
        m_cancel = new QPushButton(this);
        m_cancel->setObjectName(QStringLiteral("progressHUDCancel"));
        m_cancel->setStyleSheet(QStringLiteral("QPushButton { color: white; font-size: 15px; border: none;"
                                               " border-top: 1px solid rgba(255, 255, 255, 60); background: transparent; }"));
        connect(m_cancel, &QPushButton::clicked, this, &ProgressHUD::cancelRequested);
        // A child made in a widget already shown stays hidden until it is shown itself, and
        // the overlay is usually shown by now.
        m_cancel->show();
    }
    m_cancel->setText(text);
    m_label->hide(); // the button takes the label's place
    layoutBox();
    update();
}

void ProgressHUD::layoutBox()
{
    // The label, or the cancel button, takes the box's lower part; the spinner moves up.
    const QRect box = boxRect();
    // QRect::bottom() is the last row inside, 99 rows below the top here: the label spans rows 69
    // to 92 of the box, the button rows 63 to 98.
    const QRect lower(box.x() + 4, box.bottom() - 30, box.width() - 8, 24);
    m_label->setGeometry(lower);
    if (m_cancel)
        m_cancel->setGeometry(box.x(), box.bottom() - 36, box.width(), 36);
}

QString ProgressHUD::labelText() const
{
    return m_label->text();
}

void ProgressHUD::setDimBackground(bool dim)
{
    m_dim = dim;
    update();
}

void ProgressHUD::showAnimated(bool animated)
{
    Q_UNUSED(animated)
    show();
    raise();
    m_spin->start();
}

void ProgressHUD::hideAnimated(bool animated)
{
    Q_UNUSED(animated)
    m_spin->stop();
    hide();
    Q_EMIT wasHidden(this);
    // Deletion waits for the event loop, so directly connected slots of wasHidden() can still use
    // the pointer.
    if (m_removeOnHide)
        deleteLater();
}

void ProgressHUD::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_dim)
        p.fillRect(rect(), QColor(0, 0, 0, 90));
    const QRect box = boxRect();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 200));
    p.drawRoundedRect(box, 10, 10);
    const bool lowerTaken = !m_label->isHidden() || m_cancel;
    const QPoint centre(box.center().x(), box.top() + (lowerTaken ? 38 : box.height() / 2));
    const QRect ring(centre.x() - kSpinnerRadius, centre.y() - kSpinnerRadius, 2 * kSpinnerRadius, 2 * kSpinnerRadius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 70), 4));
    p.drawEllipse(ring);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    // Angles count in sixteenths of a degree, counter-clockwise from three o'clock, so the minus
    // turns the arc clockwise. At 90 degrees the quarter arc starts at six o'clock.
    p.drawArc(ring, int(-m_angle * 16), 90 * 16);
}

bool ProgressHUD::eventFilter(QObject *watched, QEvent *event)
{
    // The event is passed on afterwards, so the view still handles its own resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        layoutBox();
    }
    return QWidget::eventFilter(watched, event);
}

QRect ProgressHUD::boxRect() const
{
    return QRect((width() - kBoxSize) / 2, (height() - kBoxSize) / 2, kBoxSize, kBoxSize);
}

#include "moc_progresshud.cpp"
