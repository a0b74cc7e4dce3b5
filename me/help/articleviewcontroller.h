#pragma once

#include "shell/ui/fqbaseviewcontroller.h"

class WebView;

/// A titled screen whose web view shows one article at an address of the build's settings
/// (the draw rules, the common problems). The tab bar is hidden while it is shown; an
/// address that is not http or https loads nothing.
class ArticleViewController : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ArticleViewController)
public:
    ~ArticleViewController() override;

    WebView *webView() const { return m_webView; }
    /// Pops the screen.
    void backBtnClicked() { backAction(); }

protected:
    ArticleViewController(const QString &title, QWidget *parent);
    /// The article's address, read when the view loads.
    virtual QString articleAddress() const = 0;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_title;
    WebView *m_webView = nullptr;
};
