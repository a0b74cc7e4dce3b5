#pragma once

#include "platform/ui/shownlabel.h"
#include "platform/ui/weakdelegate.h"

#include <QWidget>

#include <optional>

class MeInfoModel;
class QLabel;
class QPushButton;
class RoundedImageView;

/// Told when the header's rule button is tapped.
class RankHeaderViewDelegate
{
public:
    virtual ~RankHeaderViewDelegate() = default;
    virtual void finishLookRuleBtnClicked() = 0;
};

/// The my-rank header above every competition ranking: the member's own entry with its
/// place, avatar, name, group and deciding figure, and the rule button.
///
/// The header type (0 to 5) picks the layout and the figure: 2 and 4 show total steps,
/// the others the attainment rate; 0 also shows a steps line. Every update sets all texts
/// and the whole layout again from the model; the header keeps no data of its own.
class RankHeaderView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RankHeaderView)
public:
    static constexpr int kHeight = 90;

    explicit RankHeaderView(QWidget *parent = nullptr);
    ~RankHeaderView() override;

    int matchType() const { return m_matchType; }
    void setMatchType(int type) { m_matchType = type; }
    /// Keeps the rule button hidden (the standard ranking).
    bool oldMatch() const { return m_oldMatch; }
    void setOldMatch(bool oldMatch) { m_oldMatch = oldMatch; }
    void setDelegate(RankHeaderViewDelegate *delegate) { m_delegate.set(delegate); }

    void updateHeaderViewUIWithModel(const MeInfoModel &model);
    /// The layout step of every update.
    void updateUIWithMatchType(int type);

    /// "%.2f万" from 100000 steps, whole 万 from 10000000: the steps line of header type 0;
    /// empty without steps.
    static QString stepsLine(std::optional<qint64> pace);
    /// The mileage figure and its unit; the unit is null when it keeps its text.
    static std::pair<QString, QString> mileageFigure(std::optional<qint64> pace);
    /// The rate figure ("%.1f" in single precision); "--" when there is none.
    static QString rateFigure(std::optional<double> rate);

    /// The top edges the layout put the name, figure and unit at.
    int nameTop() const { return m_nameTop; }
    int numTop() const { return m_numTop; }
    int unitTop() const { return m_unitTop; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void lookRuleBtnClicked();
    void layoutHeader();

    int m_matchType = 0;
    bool m_oldMatch = false;
    WeakDelegate<RankHeaderViewDelegate> m_delegate;
    int m_nameTop = 13;
    int m_numTop = 19;
    int m_unitTop = 29;
    QWidget *m_topView;
    QWidget *m_contentBgView;
    ShownLabel *m_rankLabel;
    RoundedImageView *m_photoImageView;
    ShownLabel *m_nameLabel;
    ShownLabel *m_departmentLabel;
    QLabel *m_numLabel;
    QLabel *m_unitLabel;
    QLabel *m_stepsLabel;
    QLabel *m_typeLabel;
    QPushButton *m_ruleBtn;
};
