#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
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
    /// Puts a button of @p text in the box, under the spinner and in the label's place, that
    /// emits cancelRequested():
    /// the member's way out of work that may take long, since the overlay takes every other
    /// touch. The overlay stays until its owner hides it.
    void setCancelButtonText(const QString &text);
    QPushButton *cancelButton() const { return m_cancel; }
    /// When set (the default), the overlay deletes itself once hidden.
    void setRemoveFromSuperViewOnHide(bool remove) { m_removeOnHide = remove; }

    void showAnimated(bool animated);
    void hideAnimated(bool animated);

Q_SIGNALS:
    /// The overlay has been hidden (by hideAnimated or hideHUDForView).
    void wasHidden(ProgressHUD *hud);
    /// The cancel button was tapped.
    void cancelRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRect boxRect() const;
    void layoutBox();

    QLabel *m_label = nullptr;
    QPushButton *m_cancel = nullptr;
    QVariantAnimation *m_spin = nullptr;
    qreal m_angle = 0;
    bool m_dim = false;
    bool m_removeOnHide = true;
};
