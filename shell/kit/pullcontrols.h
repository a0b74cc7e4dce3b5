#pragma once

#include <QObject>
#include <QPointer>

class FQMoreButton;
class RefreshHeaderDelegate;
class RefreshHeaderView;
class TableView;
class TableViewCell;

/// A list's pull controls: the pull-down refresh header above the table's content and
/// the load-more row at its end, which also asks for more when the list is dragged
/// kLoadMoreDistance points past its end. The header reports to its delegate; a wish
/// for more comes as loadMoreRequested(). A screen with several lists keeps one each.
class PullControls final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PullControls)
public:
    static constexpr int kLoadMoreDistance = 65;

    /// Puts the header on @p table; @p delegate (held weakly) answers the header and
    /// says whether a load is under way.
    PullControls(TableView *table, RefreshHeaderDelegate *delegate, QObject *parent = nullptr);
    ~PullControls() override;

    RefreshHeaderView *refreshHeaderView() const { return m_header; }
    /// The load-more row (reuse identifier "MoreCell"), made on first use.
    TableViewCell *moreCell();
    FQMoreButton *moreButton() const { return m_moreButton; }

    /// A load of more rows began: the more button's spinner turns.
    void beginLoadingMore();
    /// The load ended: the spinner stops and the header lets go.
    void endLoading();

    /// The content height, or the height the table shows (clear of a tab bar) when the content is shorter.
    qreal tableViewHeight() const;
    /// How far the list is from its end; negative by the distance dragged past it.
    qreal endOfTableView() const;

Q_SIGNALS:
    /// The more button was tapped, or the list dragged far enough past its end while idle.
    void loadMoreRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scrollViewDidScroll();
    void scrollViewDidEndDragging();

    TableView *m_table;
    RefreshHeaderDelegate *m_delegate;
    RefreshHeaderView *m_header;
    FQMoreButton *m_moreButton = nullptr;
    QPointer<TableViewCell> m_moreCell;
};
