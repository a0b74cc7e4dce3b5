#pragma once

#include <QWidget>

class QLabel;

/// The content of a map point's callout.
class ZRTCalloutContentView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ZRTCalloutContentView)
public:
    explicit ZRTCalloutContentView(QWidget *parent = nullptr);
    ~ZRTCalloutContentView() override;

    QLabel *iconView;
    QLabel *nameLabel;
    QLabel *rankLabel;
    QLabel *groupLabel;
    QLabel *paceLabel;
    QLabel *avePaceLabel;
};

/// The native map of a competition's route, a plain view here: its callout answers
/// touches first, and controls keep their touches from the map's gestures.
class ZRTMapView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ZRTMapView)
public:
    explicit ZRTMapView(QWidget *parent = nullptr);
    ~ZRTMapView() override;

    QWidget *calloutView() const { return m_calloutView; }

    /// The view a touch at @p point (map coordinates) goes to: the callout's when it has
    /// one there, else the map's own.
    QWidget *hitTest(const QPoint &point) const;
    /// False for a touch on a control, so the control gets it and not the map.
    bool gestureRecognizerShouldReceiveTouch(const QWidget *touched) const;

private:
    QWidget *m_calloutView;
};
