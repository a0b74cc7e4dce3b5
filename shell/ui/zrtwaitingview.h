#pragma once

#include "platform/ui/weakdelegate.h"

#include <QWidget>

class QLabel;
class ShownLabel;
class QLineEdit;
class QPushButton;
class Timer;

/// Told of the waiting overlay's buttons.
class ZRTWaitingViewDelegate
{
public:
    virtual ~ZRTWaitingViewDelegate() = default;
    virtual void finishOKBtnClicked() {}
    virtual void finishPrizeAgainBtnClicked() {}
    virtual void finishSubmitBtnClickedWithTelephone(const QString &telephone) { Q_UNUSED(telephone) }
    virtual void finishDeleteBtnClicked() {}
    virtual void finishHealthGoSetBtnClicked() {}
};

/// A full-screen overlay on the key window showing one panel: 1 waiting,
/// 2 draw failed, 3 prize won with phone entry, 4 message box, 5 delete
/// confirmation, 6 no panel. A tap on the background closes it.
class ZRTWaitingView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ZRTWaitingView)
public:
    enum Type { Waiting = 1, PrizeFail = 2, PrizeSuccess = 3, Message = 4, Delete = 5, Bare = 6 };
    static constexpr int kWaitingFrames = 12;

    ~ZRTWaitingView() override;

    /// Shows a new overlay of @p type; null (and nothing shown) for a type outside 1 to 6.
    static ZRTWaitingView *showWithType(int type, ZRTWaitingViewDelegate *delegate);
    /// As above; the message goes into the message box and the prize-won label.
    static ZRTWaitingView *showWithType(int type, const QString &message, ZRTWaitingViewDelegate *delegate);
    /// Closes every waiting overlay of the key window.
    static void dissmiss();
    static QList<ZRTWaitingView *> onKeyWindow();

    int type() const { return m_type; }
    /// The shown panel (null for type 6).
    QWidget *panel() const;
    int waitingFrame() const { return m_frame; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    explicit ZRTWaitingView(int type);
    QWidget *makePanel(const QString &name, const QString &title);
    QPushButton *addButton(QWidget *panel, const QString &name, const QString &title);
    void buildPanels();
    void placePanels();
    void close();
    void submitBtnClicked();
    void showWaitingFrame(int frame);

    int m_type;
    WeakDelegate<ZRTWaitingViewDelegate> m_delegate;
    QList<QWidget *> m_panels;
    QLabel *m_loadingImageView = nullptr;
    ShownLabel *m_messageLabel = nullptr;
    QLabel *m_prizeSuccessLabel = nullptr;
    QLineEdit *m_telephoneTextField = nullptr;
    Timer *m_animation = nullptr;
    int m_frame = 1;
};
