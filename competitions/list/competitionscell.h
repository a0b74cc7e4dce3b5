#pragma once

#include "competitions/models/matchinfo.h"
#include "platform/ui/shownlabel.h"
#include "platform/ui/tableview.h"

class QLabel;
class RoundedImageView;

/// One card of the competitions tab: the logo as a banner with the name (and
/// subtitle) over it, the kind icon, and a footer: rank, time left and member count
/// for an open competition, the dates for one that is not open. Every fill sets
/// everything again; the card keeps no competition.
class CompetitionsCell final : public TableViewCell
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompetitionsCell)
public:
    static QString identifier() { return QStringLiteral("CompetitionsCellIdentifier"); }
    /// The cup's right edge stands this far from the left of the rank box, less the rank's width.
    static constexpr int kCupRight = 305;
    static constexpr int kRankBoxWidth = 320;

    explicit CompetitionsCell(QWidget *parent = nullptr);
    ~CompetitionsCell() override;

    /// Fills the card; the index path and the count do not change it.
    void updateUIWithModel(const MatchInfo &match, const IndexPath &path, int count);

    /// "已结束", "%d小时" (hours left rounded up) or "%d天%d小时", against now with its fraction.
    static QString getRemainedTimeWithModel(const MatchInfo &match);
    /// The width of @p text in the app font of @p fontSize within a 320-point wide box.
    static qreal getWidthWithText(const QString &text, int fontSize, qreal height);
    static qreal getHeightWithText(const QString &text, int fontSize, qreal width);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutCard();

    RoundedImageView *m_logoView;
    ShownLabel *m_nameLabel;
    ShownLabel *m_secondNameTop;
    ShownLabel *m_secondNameBottom;
    QLabel *m_typeImageView;
    QWidget *m_beginBottomView;
    QWidget *m_rankBox;
    QLabel *m_rankLabel;
    QLabel *m_cupImage;
    QLabel *m_startEndLabel;
    QLabel *m_competitionImageView;
    QLabel *m_memberCountLabel;
    QWidget *m_noBeginBottomView;
    QLabel *m_willBeginLabel;
    QLabel *m_seprarateImageView;
};
