/*
 * Adds a refresh header above a table's content and a load-more row for its end. The table's
 * scroll signals come here first and go on to the header, except that a drag ending far enough
 * past the bottom becomes loadMoreRequested(). That signal starts no spinner by itself: the owner
 * calls beginLoadingMore() when its load starts and endLoading() when it finishes.
 */
#include "pullcontrols.h"

#include "fqmorebutton.h"

#include "platform/refresh/refreshheaderview.h"
#include "platform/ui/tableview.h"

#include <QEvent>
#include <QResizeEvent>

namespace {

// The load-more row: its button fills it.
class MoreCell final : public TableViewCell
{
public:
    MoreCell()
        : TableViewCell(QStringLiteral("MoreCell"))
    {
        setObjectName(QStringLiteral("MoreCell"));
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        TableViewCell::resizeEvent(event);
        // Whatever is put directly in the cell is stretched over it, so the button needs no
        // geometry of its own.
        for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            child->setGeometry(rect());
    }
};

} // namespace

PullControls::PullControls(TableView *table, RefreshHeaderDelegate *delegate, QObject *parent)
    : QObject(parent)
    , m_table(table)
    , m_delegate(delegate)
    , m_header(new RefreshHeaderView)
{
    // Just above the content, as tall as the table.
    const int h = table->height();
    m_header->setDelegate(delegate);
    // Content coordinates start at the first row, so a table 480 high has its header from -480 to
    // 0, in sight only when pulled down past the top.
    table->addContentSubview(m_header, QRect(0, -h, table->width(), h));
    m_header->refreshLastUpdatedDate();
    table->installEventFilter(this);
    connect(table, &DragScrollView::didScroll, this, &PullControls::scrollViewDidScroll);
    connect(table, &DragScrollView::didEndDragging, this, &PullControls::scrollViewDidEndDragging);
}

PullControls::~PullControls()
{
    // Made but never shown, the load-more row is in no table.
    if (m_moreCell && !m_moreCell->parent())
        delete m_moreCell.data();
}

TableViewCell *PullControls::moreCell()
{
    // If the row was destroyed along with its table, the next call makes a new row and a new
    // button.
    if (!m_moreCell) {
        m_moreCell = new MoreCell;
        m_moreButton = FQMoreButton::button();
        m_moreButton->setParent(m_moreCell);
        connect(m_moreButton, &QPushButton::clicked, this, &PullControls::loadMoreRequested);
    }
    return m_moreCell;
}

void PullControls::beginLoadingMore()
{
    if (m_moreButton)
        m_moreButton->displayIndicator();
}

void PullControls::endLoading()
{
    if (m_moreButton)
        m_moreButton->hideIndicator();
    // The header is told after either kind of load, a refresh or more rows.
    m_header->scrollViewDataSourceDidFinishedLoading(m_table);
}

qreal PullControls::tableViewHeight() const
{
    return std::max<qreal>(m_table->contentLength(), m_table->visibleLength());
}

qreal PullControls::endOfTableView() const
{
    // With 1000 of content, 400 visible and an offset of 670 this gives -70, which is past the 65
    // needed to ask for more. Content shorter than the table counts as 400 here, so the pull is
    // measured from the resting position.
    return tableViewHeight() - m_table->visibleLength() - m_table->contentOffset();
}

bool PullControls::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table && event->type() == QEvent::Resize) {
        const int h = m_table->height();
        m_table->setContentSubviewFrame(m_header, QRect(0, -h, m_table->width(), h));
    }
    return QObject::eventFilter(watched, event);
}

void PullControls::scrollViewDidScroll()
{
    m_header->scrollViewDidScroll(m_table);
}

void PullControls::scrollViewDidEndDragging()
{
    // Without a delegate the list counts as idle.
    const bool loading = m_delegate && m_delegate->refreshHeaderDataSourceIsLoading();
    if (endOfTableView() <= -kLoadMoreDistance && !loading) {
        Q_EMIT loadMoreRequested();
        // This drag has been used to ask for more, so the header does not hear of its end.
        return;
    }
    m_header->scrollViewDidEndDragging(m_table);
}

#include "moc_pullcontrols.cpp"
