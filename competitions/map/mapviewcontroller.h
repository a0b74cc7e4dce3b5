#pragma once

#include "platform/ui/shownlabel.h"
#include "shell/ui/fqbaseviewcontroller.h"

#include <QUrl>

class WebView;

/// The service's competition map, a web page under a title bar with the competition's
/// name; presented modally by the ranking screens. The page knows the member only.
///
/// The first page of a run loads the web engine, seconds of work on the UI thread: the
/// loading view is shown, and drawn, before the page is asked for, and stays until it
/// has loaded.
class MapViewController final : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MapViewController)
public:
    explicit MapViewController(QWidget *parent = nullptr);
    ~MapViewController() override;

    /// The web host's "/match.php" with "user_id" the member's id. Only the id: the
    /// page is opened in a browser engine and the login token never goes in an address.
    static QUrl mapAddress(int userId);

    WebView *webView() const { return m_webView; }
    ShownLabel *titleLabel() const { return m_titleLabel; }

    /// Dismisses the page.
    void backClicked();

protected:
    void viewDidLoad() override;

private:
    WebView *m_webView = nullptr;
    ShownLabel *m_titleLabel = nullptr;
};
