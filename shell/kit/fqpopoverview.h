#pragma once

#include <QPointer>
#include <QWidget>

#include <QPushButton>

/// A content view shown over a dimmed background that leaves the top 44 points
/// of the view (a navigation bar) free; a touch on the background closes it.
class FQPopoverView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FQPopoverView)
public:
    explicit FQPopoverView(QWidget *parent = nullptr);
    ~FQPopoverView() override;

    QPushButton *backgroundButton() const { return m_background; }

    void popoverFromView(QWidget *view);
    /// Fades out; both views leave after 0.35 s.
    void dismissModalView();

private:
    QPointer<QPushButton> m_background;
    quint64 m_fadeGeneration = 0;
};
