#pragma once

#include <QString>

#include <functional>

/// What push handling and opened URLs do to the running app: ask whether it is
/// active, show an alert, open the message centre, bring the window to the front.
/// The default does it on the real app; tests record instead.
class AppHost
{
public:
    virtual ~AppHost();

    virtual bool isApplicationActive() const;
    /// A one-button alert on the key window (title and message as plain text);
    /// @p onClick runs when the button is pressed.
    virtual void showAlert(const QString &title, const QString &message, const QString &button,
                           std::function<void()> onClick);
    /// Pushes a message centre opened on @p jumpType (1 system messages, 2 comments),
    /// animated, onto the app delegate's navigation controller.
    virtual void openMessageCenter(int jumpType);
    virtual void bringToFront();

    /// The process-wide host (the real app's unless replaced; the caller keeps ownership).
    static AppHost &instance();
    static void setInstance(AppHost *host);
};
