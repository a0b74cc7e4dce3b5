/*
 * Decides which widget a touch on the map belongs to and whether the map's gestures may have it.
 * hitTest looks in the callout before the map's other children;
 * gestureRecognizerShouldReceiveTouch then judges a widget by its type alone.
 */
#include "zrtmapview.h"
#include "platform/ui/shownlabel.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

ZRTCalloutContentView::ZRTCalloutContentView(QWidget *parent)
    : QWidget(parent)
    , iconView(new ShownLabel(this))
    , nameLabel(new ShownLabel(this))
    , rankLabel(new ShownLabel(this))
    , groupLabel(new ShownLabel(this))
    , paceLabel(new ShownLabel(this))
    , avePaceLabel(new ShownLabel(this))
{
    // Plain text shows any markup in a name literally instead of rendering it.
    for (QLabel *l : std::initializer_list<QLabel *>{nameLabel, rankLabel, groupLabel, paceLabel, avePaceLabel})
        l->setTextFormat(Qt::PlainText);
}

ZRTCalloutContentView::~ZRTCalloutContentView() = default;

ZRTMapView::ZRTMapView(QWidget *parent)
    : QWidget(parent)
    , m_calloutView(new QWidget(this))
{
    m_calloutView->setObjectName(QStringLiteral("calloutView"));
    // Hidden explicitly, so showing the map does not bring the callout up with it.
    m_calloutView->hide();
}

ZRTMapView::~ZRTMapView() = default;

QWidget *ZRTMapView::hitTest(const QPoint &point) const
{
    if (m_calloutView->isVisible()) {
        // With the callout at (50, 40), the map point (60, 45) becomes (10, 5).
        const QPoint inCallout = m_calloutView->mapFrom(this, point);
        if (m_calloutView->rect().contains(inCallout)) {
            QWidget *hit = m_calloutView->childAt(inCallout);
            return hit ? hit : m_calloutView;
        }
    }
    QWidget *own = childAt(point);
    return own ? own : const_cast<ZRTMapView *>(this);
}

// A null pointer fails every cast, so the answer is true.
bool ZRTMapView::gestureRecognizerShouldReceiveTouch(const QWidget *touched) const
{
    // Every kind of control keeps its touch: buttons and switches, sliders, steppers,
    // choosers and text fields.
    return !(qobject_cast<const QAbstractButton *>(touched) || qobject_cast<const QAbstractSlider *>(touched)
             || qobject_cast<const QAbstractSpinBox *>(touched) || qobject_cast<const QComboBox *>(touched)
             || qobject_cast<const QLineEdit *>(touched));
}

#include "moc_zrtmapview.cpp"
