#pragma once

#include <QWidget>

class QVariantAnimation;

/// A small spinning wheel of twelve grey strokes; hidden when stopped.
class ActivityIndicatorView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActivityIndicatorView)
public:
    explicit ActivityIndicatorView(QWidget *parent = nullptr);
    ~ActivityIndicatorView() override;

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const;
    /// Draws the wheel at @p scale of the widget's size (1 = full size).
    void setScale(qreal scale);
    qreal scale() const { return m_scale; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *m_spin;
    qreal m_scale = 1.0;
    int m_step = 0;
};
