#pragma once

#include "platform/ui/progresshud.h"
#include "platform/ui/viewcontroller.h"

#include <QPointer>
#include <QUrl>

class WebView;

/// The base of the app's screens: the coloured status strip, page-view
/// analytics under the screen's class name, and the shared ways of telling
/// the user things (brief notices, the network notice, the loading view, a
/// one-button alert) plus the back action.
class FQBaseViewController : public ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FQBaseViewController)
public:
    static constexpr int kStatusStripHeight = 20;
    /// The bottom of the status strip and the title bar under it: where a screen's content starts.
    static constexpr int kTitleBarBottom = kStatusStripHeight + 44;

    explicit FQBaseViewController(QWidget *parent = nullptr);
    ~FQBaseViewController() override;

    /// A brief notice of @p text at the bottom of the window for @p duration seconds.
    void showToast(const QString &text, float duration = 2.0f);
    /// The standard reaction to a transport failure.
    void showNetworkNotAvailable();
    void showConnectionTimeout() {}
    /// A system alert with one button "确定".
    void showAlertWithTitle(const QString &title, const QString &message);

    /// Adds a full-screen loading view to the key window (each call adds one). It belongs to
    /// this screen: the screen's back buttons stay in reach through it, and it goes when the
    /// screen leaves (disappears or is destroyed).
    void showLoadingView();
    /// As showLoadingView(); the message is not shown.
    void showLoadingViewWithMessage(const QString &message);
    /// Removes every loading view from the key window, whoever showed it.
    void hideLoadingView();
    /// The older variant: a progress overlay on this screen with a dimmed background.
    void showLoadingViewOld();
    void hideLoadingViewOld();
    ProgressHUD *HUD() const { return m_HUD; }

    /// Hides the keyboard of this screen's direct text inputs.
    void handleTapFrom();
    /// Pops this screen when it is in a navigation stack.
    virtual void backAction();
    /// The buttons that take the member back from this screen: its own named "backBtn" or
    /// "backButton", and its navigation bar's.
    QList<QWidget *> backButtons() const;

    bool statusLucency() const { return m_statusLucency; }
    /// Set before the view loads to go without the status strip.
    void setStatusLucency(bool lucency) { m_statusLucency = lucency; }
    /// The class name the analytics pages are recorded under.
    QString pageName() const;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    /// Shows the loading view and has @p page load @p address once this screen is on screen
    /// and that view has been drawn: a run's first page loads the web engine, seconds of
    /// work on the UI thread. The view goes when the page has loaded, or at once when
    /// nothing can load. Called once, from viewDidLoad().
    void loadPageBehindLoadingView(WebView *page, const QUrl &address);

private:
    void hudWasHidden(ProgressHUD *hud);

    QPointer<WebView> m_pendingPage;
    QUrl m_pendingAddress;

    QPointer<ProgressHUD> m_HUD;
    bool m_statusLucency = false;
};
