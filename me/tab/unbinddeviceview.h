#pragma once

#include <QWidget>

#include <functional>

/// The confirmation that switching the phone counter on unbinds the device: a dimmed layer
/// over the window with a box of two buttons, "不开启" (tag 1) and "开启" (tag 0). A press
/// takes the layer off the window at once, then reports the button's tag.
class UnbindDeviceView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnbindDeviceView)
public:
    using Selected = std::function<void(int tag)>;
    static constexpr int kOpenTag = 0;
    static constexpr int kKeepTag = 1;

    /// Adds the confirmation to the key window; nullptr when there is none.
    static UnbindDeviceView *showOnKeyWindow(Selected onSelected);
    ~UnbindDeviceView() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    explicit UnbindDeviceView(Selected onSelected);
    void onLeftOrRightButtonSelected(int tag);

    QWidget *m_box = nullptr;
    Selected m_onSelected;
    qreal m_dim = 0.4;
};
