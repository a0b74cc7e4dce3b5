#pragma once

#include <QObject>

class QWidget;

/// Clips a view, its children included, to rounded corners; the clip follows the
/// view's size. It lives as the view's child.
class RoundedClip final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoundedClip)
public:
    static void apply(QWidget *view, qreal radius);
    ~RoundedClip() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    RoundedClip(QWidget *view, qreal radius);
    void update();

    QWidget *m_view;
    qreal m_radius;
};
