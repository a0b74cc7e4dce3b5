/*
 * Registers the view with the notification centre on construction and removes it on destruction,
 * so no registration outlives the view.
 */
#include "fqlocationview.h"

#include "platform/notificationcenter.h"

FQLocationView::FQLocationView(QWidget *parent)
    : QWidget(parent)
{
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("reverseGeocoderDidFinished"),
                                                    [](const Notification &) {});
}

FQLocationView::~FQLocationView()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}
