#pragma once

#include "platform/ui/weakdelegate.h"

#include <QLabel>

/// Told of a tap on an image view that has an image.
class CustomImageViewDelegate
{
public:
    virtual ~CustomImageViewDelegate() = default;
    virtual void finishClickImageViewWithImage(const QPixmap &image) = 0;
};

/// An image view that reports a tap to its delegate.
class CustomImageView final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomImageView)
public:
    explicit CustomImageView(QWidget *parent = nullptr);
    void setImage(const QPixmap &image) { setPixmap(image); }
    QPixmap image() const { return pixmap(); }
    void setDelegate(CustomImageViewDelegate *delegate) { m_delegate = delegate; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    WeakDelegate<CustomImageViewDelegate> m_delegate;
};
