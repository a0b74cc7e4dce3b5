#pragma once

#include <QDir>
#include <QPixmap>
#include <QWidget>

/// Saves a picture of @p widget as <name>.png in the folder named by
/// KORVANE_GRAB_DIR, for a person to look at; does nothing when it is unset.
/// Never used for asserts.
inline void grabForEyes(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("KORVANE_GRAB_DIR");
    if (dir.isEmpty() || !widget)
        return;
    QDir().mkpath(dir);
    widget->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}
