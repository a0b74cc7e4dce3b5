#pragma once

#include "platform/ui/viewcontroller.h"

#include <QUrl>

class ShownLabel;
class WebView;

/// A screen with its own title bar and one web page (http or https only).
/// The web engine loads when this screen's view loads, never earlier.
class Html5ShowViewController final : public ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Html5ShowViewController)
public:
    explicit Html5ShowViewController(QWidget *parent = nullptr);
    ~Html5ShowViewController() override;

    QString htmlTitle() const { return m_htmlTitle; }
    void setHtmlTitle(const QString &title) { m_htmlTitle = title; }
    QString htmlUrl() const { return m_htmlUrl; }
    void setHtmlUrl(const QString &url) { m_htmlUrl = url; }

    /// Pops this screen from its navigation stack and dismisses it when presented.
    void backBtnClicked();
    WebView *webView() const { return m_webView; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void setMainTabBarHidden(bool hidden);

    QString m_htmlTitle;
    QString m_htmlUrl;
    QUrl m_pendingUrl; // asked for once the loading view is on the screen
    ShownLabel *m_navTitle = nullptr;
    WebView *m_webView = nullptr;
};
