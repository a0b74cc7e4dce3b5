#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class Timer;
class Window;

/// The full-screen loading animation on the key window: twenty frames
/// ("loading_base_icon1" to "loading_base_icon20") in a loop of 1.5 s, centred.
/// It takes every touch while it shows and stays until hideAll(), except where it belongs
/// to a screen (belongTo()): that screen's way back stays in reach, and the view goes when
/// the screen leaves.
class LoadingView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoadingView)
public:
    static constexpr int kFrameCount = 20;

    explicit LoadingView(QWidget *parent = nullptr);
    ~LoadingView() override;

    /// Adds a new loading view as the topmost overlay of @p window (the key window when null).
    static LoadingView *showOn(Window *window = nullptr);
    /// Removes every loading view of @p window (the key window when null).
    static void hideAll(Window *window = nullptr);
    /// The loading views now on @p window (the key window when null).
    static QList<LoadingView *> onWindow(Window *window = nullptr);
    /// Removes the loading views of @p window (the key window when null) that belong to @p owner.
    static void hideOwnedBy(const QWidget *owner, Window *window = nullptr);

    /// Makes this view @p owner's: it lets touches through to @p passThrough (the screen's
    /// back buttons) wherever they are in sight, and goes when @p owner is destroyed.
    void belongTo(QWidget *owner, const QList<QWidget *> &passThrough);
    QWidget *owner() const { return m_owner; }

    /// The frame shown now, 1 to 20.
    int frame() const { return m_frame; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showFrame(int frame);
    // The view less the pass-through widgets in sight: a mask leaves their touches (and
    // their look) to what lies under the view.
    void updateMask();

    QPointer<QWidget> m_owner;
    QList<QPointer<QWidget>> m_passThrough;

    QWidget *m_content = nullptr;
    QLabel *m_imageView = nullptr;
    Timer *m_timer = nullptr;
    int m_frame = 1;
};
