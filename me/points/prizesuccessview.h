#pragma once

#include "pointsmodels.h"
#include "platform/ui/shownlabel.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

/// The win overlay over the prize detail: the member's avatar and name, the prize won,
/// a contact note, share and close. Its host is held weakly: the screen may be popped
/// while it is up. While it is up, the host's title bar is hidden, as the status strip is:
/// its texts would show through the banner's open art.
class PrizeSuccessView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrizeSuccessView)
public:
    ~PrizeSuccessView() override;

    /// Shows a new overlay for @p model over @p host, which becomes the overlay's host.
    static PrizeSuccessView *showPrizeSuccessRemindViewWithScoreModel(const ScorePrizeRef &model, QWidget *host);
    /// Removes every win overlay from the host.
    static void dismissPrizeSuccessRemindView();
    static QWidget *hostView();

    /// Lays the parts out for a screen @p screenHeight high (568 keeps the base layout).
    void layoutForHeight(int screenHeight);

    QWidget *part(const char *name) const;
    /// The layout of the share picture: full-colour background, the bottom bar, no close
    /// button or contact note.
    void showShareLayout();
    /// Puts the overlay in the host back from the share layout (the background keeps its colour).
    static void backPrizeSuccessRemindView();

Q_SIGNALS:
    /// The share button was tapped; the overlay is in its share layout.
    void finishShareBtnClicked();

private:
    explicit PrizeSuccessView(QWidget *host);

    static QPointer<QWidget> s_host;
    // The host's title bar parts this overlay hid, shown again when it goes.
    QList<QPointer<QWidget>> m_hiddenBar;
    QWidget *m_bgView;
    QLabel *m_headerImageView;
    QLabel *m_starImageView;
    QWidget *m_redBgView;
    QWidget *m_yellowBgView;
    QLabel *m_contactTextLabel;
    QPushButton *m_shareBtn;
    QWidget *m_bottomView;
    QPushButton *m_colseBtn;
    QLabel *m_photoImageView;
    QLabel *m_prizeImageView;
    ShownLabel *m_nameLabel;
    ShownLabel *m_prizeNameLabel;
};
