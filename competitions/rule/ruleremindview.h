#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class MeInfoModel;
class RuleRows;

/// The rule popup of a ranking screen: a white card over the dimmed screen with the
/// competition's dates, kind, winning rule, daily goal and cap and description, taken
/// from the screen's own-row record. A tap on the dimmed background closes every
/// popup on the host last shown on.
class ruleRemindView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ruleRemindView)
public:
    /// The panel's height besides the description, and the white card's.
    static constexpr int kPanelBase = 135;
    static constexpr int kCardBase = 130;

    /// Shows a new popup over @p host, raised above its other children; the panel stands
    /// at (@p x, @p y), the host's width less 2x wide. @p bgColor changes nothing.
    /// @p matchType: 0 and 1 no rule row, 2 and 4 a two-line rule, 3 and 5 no goal row.
    static ruleRemindView *showRemindContentWithModel(const MeInfoModel &model, double x, double y, bool bgColor,
                                                      QWidget *host, int matchType);
    /// Removes every popup from the host last shown on and shows the status bar again.
    static void dismissRemindView();

    explicit ruleRemindView(QWidget *parent = nullptr);
    ~ruleRemindView() override;

    /// Fills and sizes this popup for @p host.
    void fill(const MeInfoModel &model, double x, double y, QWidget *host, int matchType);

    QWidget *bgView() const { return m_bgView; }
    QWidget *contentBgView() const { return m_contentBgView; }
    QWidget *whiteBgView() const { return m_whiteBgView; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tapHandle();

    static QPointer<QWidget> s_host;
    QWidget *m_bgView;
    QWidget *m_contentBgView;
    QWidget *m_whiteBgView;
    std::unique_ptr<RuleRows> m_rows;
};
