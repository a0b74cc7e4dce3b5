#pragma once

#include <QWidget>

class PopoverFade;
class QPushButton;

/// A content view shown over a dimmed background that leaves the top 44 points
/// of the view (a navigation bar) free; a touch on the background closes it.
/// Both fade in and out in 0.35 s; faded out, both are off the view.
class FQPopoverView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FQPopoverView)
public:
    explicit FQPopoverView(QWidget *parent = nullptr);
    ~FQPopoverView() override;

    /// Null until the first showing.
    QPushButton *backgroundButton() const;
    PopoverFade *fade() const { return m_fade; }

    void popoverFromView(QWidget *view);
    /// Fades out; both views leave after 0.35 s.
    void dismissModalView();

private:
    PopoverFade *m_fade;
};
