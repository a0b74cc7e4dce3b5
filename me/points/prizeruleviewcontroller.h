#pragma once

#include "shell/ui/fqbaseviewcontroller.h"

class WebView;

/// The rules of the prize draw: an article at an address of the build's settings.
class PrizeRuleViewController final : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrizeRuleViewController)
public:
    explicit PrizeRuleViewController(QWidget *parent = nullptr);
    ~PrizeRuleViewController() override;

    /// The address of the rules article ("service/prizeRuleUrl").
    static QString ruleAddress();
    WebView *webView() const { return m_webView; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    WebView *m_webView = nullptr;
};
