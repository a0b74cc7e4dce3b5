#pragma once

#include "platform/ui/shownlabel.h"
#include "shell/ui/fqbaseviewcontroller.h"

#include <QString>

class QLabel;
class QWidget;

/// Small pieces the screens of the points area share.
namespace PointsUi {

/// Hides or shows the main tab bar (a second-level screen hides it while shown).
void setMainTabBarHidden(bool hidden);
/// A label of plain text (outside texts are never rich text) named @p name, with @p style.
ShownLabel *label(QWidget *parent, const char *name, const QString &style);

} // namespace PointsUi
