#pragma once

#include <QWidget>

class QLabel;
class QVariantAnimation;

/// A progress overlay: a spinner (and an optional line of text) in a dark box
/// centred over the view it is added to. It covers the whole view and takes
/// its touches while it shows; optionally it dims the view.
class ProgressHUD final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProgressHUD)
public:
    explicit ProgressHUD(QWidget *view);
    ~ProgressHUD() override;

    /// Creates an overlay over @p view and shows it.
    static ProgressHUD *showHUDAddedTo(QWidget *view, bool animated);
    /// Hides the topmost overlay of @p view; false when it has none.
    static bool hideHUDForView(QWidget *view, bool animated);
    /// The topmost overlay of @p view, if any.
    static ProgressHUD *HUDForView(QWidget *view);

    void setLabelText(const QString &text);
    QString labelText() const;
    void setDimBackground(bool dim);
    /// When set (the default), the overlay deletes itself once hidden.
    void setRemoveFromSuperViewOnHide(bool remove) { m_removeOnHide = remove; }

    void showAnimated(bool animated);
    void hideAnimated(bool animated);

Q_SIGNALS:
    /// The overlay has been hidden (by hideAnimated or hideHUDForView).
    void wasHidden(ProgressHUD *hud);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRect boxRect() const;

    QLabel *m_label = nullptr;
    QVariantAnimation *m_spin = nullptr;
    qreal m_angle = 0;
    bool m_dim = false;
    bool m_removeOnHide = true;
};
