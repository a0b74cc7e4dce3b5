/*
 * Stands in for the app behind AppHost: calls end up in public lists and a counter that a test
 * reads afterwards, and no window is touched.
 */
#pragma once

#include "shell/services/apphost.h"

#include <QStringList>

/// Records what the push handling and the URL router do to the app.
class RecordingHost final : public AppHost
{
public:
    struct Alert {
        QString title;
        QString message;
        QString button;
        std::function<void()> onClick;
    };

    bool isApplicationActive() const override { return active; }
    void showAlert(const QString &title, const QString &message, const QString &button,
                   std::function<void()> onClick) override
    {
        // The callback is kept and not run, so a test decides whether the button was clicked.
        alerts.append({title, message, button, std::move(onClick)});
    }
    void openMessageCenter(int jumpType) override { openedJumpTypes.append(jumpType); }
    void bringToFront() override { ++broughtToFront; }

    // Leaves active as it is, so a test that turned it off has to turn it on again.
    void clear()
    {
        alerts.clear();
        openedJumpTypes.clear();
        broughtToFront = 0;
    }

    bool active = true;
    QList<Alert> alerts;
    QList<int> openedJumpTypes;
    int broughtToFront = 0;
};
