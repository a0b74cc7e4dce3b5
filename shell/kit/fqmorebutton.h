#pragma once

#include <QPushButton>

class ActivityIndicatorView;

/// The button of a list's load-more row: "加载更多" when idle; while a page loads
/// it is disabled, reads "正在加载..." and shows a spinner.
class FQMoreButton final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FQMoreButton)
public:
    /// A plain button at 0,0, 320 × 40, clear background, dark grey 14-point title.
    static FQMoreButton *button();

    /// The spinner, made on first use.
    ActivityIndicatorView *indicator();
    void displayIndicator();
    void hideIndicator();

private:
    explicit FQMoreButton(QWidget *parent = nullptr);

    ActivityIndicatorView *m_indicator = nullptr;
};
