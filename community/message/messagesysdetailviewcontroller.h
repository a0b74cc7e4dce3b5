#pragma once

#include "shell/ui/fqbaseviewcontroller.h"

class WebView;

/// The page of a system message that has one: its address in a web view.
class MessageSysDetailViewController final : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MessageSysDetailViewController)
public:
    explicit MessageSysDetailViewController(QWidget *parent = nullptr);
    ~MessageSysDetailViewController() override;

    void setLinkUrl(const QString &linkUrl) { m_linkUrl = linkUrl; }
    QString linkUrl() const { return m_linkUrl; }
    WebView *webView() const { return m_webView; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeWebView();

    WebView *m_webView = nullptr;
    QString m_linkUrl;
};
