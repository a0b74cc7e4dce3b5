#pragma once

#include <QWidget>

class QLabel;
class Timer;
class Window;

/// The full-screen loading animation on the key window: twenty frames
/// ("loading_base_icon1" to "loading_base_icon20") in a loop of 1.5 s, centred.
/// It takes every touch while it shows and stays until hideAll().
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

    /// The frame shown now, 1 to 20.
    int frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showFrame(int frame);

    QWidget *m_content = nullptr;
    QLabel *m_imageView = nullptr;
    Timer *m_timer = nullptr;
    int m_frame = 1;
};
