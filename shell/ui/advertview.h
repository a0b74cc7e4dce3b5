#pragma once

#include <QWidget>

class QLabel;

/// The dated advert: a full-screen picture on the key window for 2.5 s, shown
/// only up to and including its last day (13 May 2016, device calendar).
class AdvertView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdvertView)
public:
    static constexpr int kLastDay = 20160513;

    /// Shows a new advert unless its day has passed; null when nothing was shown.
    static AdvertView *showAdvertView();
    /// Today in the device's zone as the number yyyyMMdd.
    static double getNowTime();
    QLabel *imageView() const { return m_imageView; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    AdvertView();
    QLabel *m_imageView = nullptr;
};
