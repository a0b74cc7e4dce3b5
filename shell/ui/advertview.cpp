/*
 * Shows a full-window picture over the key window for 2.5 seconds, as long as today is not past
 * kLastDay. showAdvertView() returns null when the day has passed or there is no key window.
 */
#include "advertview.h"

#include "platform/clock.h"
#include "platform/timer.h"
#include "platform/ui/images.h"
#include "platform/ui/window.h"
#include "shell/ui/shellimages.h"
#include "platform/ui/shownlabel.h"

#include <QLabel>

using namespace std::chrono_literals;

AdvertView::AdvertView()
{
    ensureShellImages();
    setObjectName(QStringLiteral("advertView"));
    setAutoFillBackground(true);
    m_imageView = new ShownLabel(this);
    m_imageView->setObjectName(QStringLiteral("imageView"));
    m_imageView->setScaledContents(true);
}

double AdvertView::getNowTime()
{
    const QDate today = Clock::current()->startOfToday().date();
    // 5 March 2024 becomes 20240305, so comparing the numbers compares the dates.
    return today.toString(QStringLiteral("yyyyMMdd")).toDouble();
}

AdvertView *AdvertView::showAdvertView()
{
    // The last day itself still shows the picture.
    if (getNowTime() > kLastDay)
        return nullptr;
    Window *window = Window::keyWindow();
    if (!window)
        return nullptr;
    auto *advert = new AdvertView;
    // Only a height of exactly 480 takes the small picture.
    const bool smallScreen = window->height() == 480;
    advert->m_imageView->setPixmap(
        Images::named(smallScreen ? QStringLiteral("advertSmall_image.png") : QStringLiteral("advertBig_image.png")));
    window->addOverlay(advert);
    Timer::singleShot(2500ms, advert, [advert] { Window::removeOverlay(advert); });
    return advert;
}

void AdvertView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The label fills the view and scales its contents, so the picture stretches with the window.
    m_imageView->setGeometry(rect());
}

#include "moc_advertview.cpp"
