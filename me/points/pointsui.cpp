#include "pointsui.h"

#include "shell/tabbar/gwtabbarcontroller.h"

#include <QLabel>

namespace PointsUi {

void setMainTabBarHidden(bool hidden)
{
    if (GWTabBarController *tabs = GWTabBarController::mainTabBarController())
        tabs->setTabBarHidden(hidden);
}

QLabel *label(QWidget *parent, const char *name, const QString &style)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

} // namespace PointsUi
