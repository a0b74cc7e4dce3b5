#pragma once

#include <QAbstractButton>

/// An on/off switch. Its state changes only on a click released inside it (then
/// clicked() follows), never on a press or a drag that ends outside.
class SwitchButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SwitchButton)
public:
    explicit SwitchButton(QWidget *parent = nullptr);
    ~SwitchButton() override;

    /// Sets the state without a click (and without telling anyone).
    void setOn(bool on);
    bool isOn() const { return isChecked(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
