#pragma once

#include <QWidget>

#include <functional>

class QLabel;

/// The equipment screen's own dialogs: a full-window layer that darkens from 0.4 to 0.25
/// black over 0.5 s, holding a centred box (the blue frame with a white inset of 1 point)
/// with a message and one or two buttons. A button runs its action, then removes the dialog.
class EquipmentDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EquipmentDialog)
public:
    /// A button was pressed: its tag (0 left, 1 right; 1 for the only button).
    using Action = std::function<void(int tag)>;

    /// "您正在使用手机计步,..." with "取消" (0) and "确定" (1), on the key window.
    static EquipmentDialog *addDevice(Action action);
    /// The unbind warning on @p view, its text by whether the phone has a motion coprocessor,
    /// with "仍然解绑" (0) and "再想想" (1).
    static EquipmentDialog *unbindDevice(QWidget *view, bool coprocessor, Action action);
    /// An alert box on @p view: @p text (plain) and one "确定".
    static EquipmentDialog *alert(QWidget *view, const QString &text);

    /// The dialogs on @p parent (the key window's overlays or a screen's view), oldest first.
    static QList<EquipmentDialog *> on(QWidget *parent);
    QString message() const;
    /// Presses the button of @p tag, as the member does.
    void press(int tag);
    qreal dim() const { return m_dim; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    EquipmentDialog(const QSize &box, QWidget *parent, Action action);
    /// Covers @p view (its parent) whole, now and when it is laid out again.
    void placeOn(QWidget *view);
    QLabel *addMessage(const QString &text, const QRect &frame, int pixelSize, const QColor &colour, Qt::Alignment align);
    void addButton(const QString &title, int tag, const QRect &frame, bool filled);

    QWidget *m_box;
    Action m_action;
    qreal m_dim = 0.4;
};
