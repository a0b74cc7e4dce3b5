/*
 * Holds two helpers for the points screens: one switches the tab bar, the other makes uniformly
 * set up labels.
 */
#include "pointsui.h"

#include "shell/tabbar/gwtabbarcontroller.h"
#include "platform/ui/shownlabel.h"

#include <QLabel>

namespace PointsUi {

void setMainTabBarHidden(bool hidden)
{
    // Without a main tab bar controller the call does nothing.
    if (GWTabBarController *tabs = GWTabBarController::mainTabBarController())
        tabs->setTabBarHidden(hidden);
}

ShownLabel *label(QWidget *parent, const char *name, const QString &style)
{
    auto *label = new ShownLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

} // namespace PointsUi
