/*
 * Shows a long list with cells only for the rows near sight. computeLayout() asks the data source
 * for counts and heights and keeps them as one run of slots (header, rows and footer of a section
 * after another) whose positions come from a tree of partial sums. tile() then measures estimated
 * rows near sight, recycles cells that left it and asks for the missing ones. It runs on
 * scrolling, on resizing and when a view around the table moves or changes size. Changes of data
 * go through computeLayout() first, since rows are keyed by their flat index in the current
 * layout.
 */
#include "tableview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>

#include <algorithm>

TableViewCell::TableViewCell(const QString &reuseIdentifier, QWidget *parent)
    : QWidget(parent)
    , m_reuseIdentifier(reuseIdentifier)
{
}

TableViewCell::~TableViewCell() = default;

void TableViewCell::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void TableViewCell::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_selected)
        QPainter(this).fillRect(rect(), QColor(217, 217, 217));
}

int TableViewDataSource::numberOfSections(const TableView *) const
{
    return 1;
}

int TableViewDataSource::heightForRow(const TableView *, const IndexPath &) const
{
    return TableView::kDefaultRowHeight;
}

std::optional<int> TableViewDataSource::estimatedHeightForRow(const TableView *, const IndexPath &) const
{
    // Without an estimate computeLayout() asks for the exact height of the row at once.
    return std::nullopt;
}

QWidget *TableViewDataSource::viewForHeader(TableView *, int)
{
    return nullptr;
}

int TableViewDataSource::heightForHeader(const TableView *, int) const
{
    // A height of 0 gives the header an empty frame, so tileSupplements() never asks for its view.
    return 0;
}

QWidget *TableViewDataSource::viewForFooter(TableView *, int)
{
    return nullptr;
}

int TableViewDataSource::heightForFooter(const TableView *, int) const
{
    return 0;
}

TableView::TableView(QWidget *parent)
    : DragScrollView(parent, Qt::Vertical)
{
    connect(this, &DragScrollView::didScroll, this, &TableView::tile);
    watchAncestors();
}

TableView::~TableView() = default;

void TableView::setDataSource(TableViewDataSource *dataSource)
{
    // The layout stands on the earlier counts and heights until the next computeLayout(), so a
    // reload has to follow.
    m_dataSource.set(dataSource);
}

void TableView::setTableHeaderView(QWidget *view)
{
    if (m_tableHeader && m_tableHeader != view) {
        m_tableHeader->hide();
        m_tableHeader->deleteLater();
    }
    m_tableHeader = view;
    if (view) {
        view->setParent(contentView());
        // The view keeps the height it comes with, which contentTop() adds above the first
        // section; it must have its height before it is set.
        view->setGeometry(0, 0, width(), view->height());
        view->show();
    }
    reloadData();
}

QWidget *TableView::takeTableHeaderView()
{
    QWidget *view = m_tableHeader;
    m_tableHeader = nullptr;
    if (view) {
        view->hide();
        // Without a parent the view belongs to the caller again.
        view->setParent(nullptr);
    }
    reloadData();
    return view;
}

TableViewCell *TableView::dequeueReusableCell(const QString &identifier)
{
    auto pool = m_pool.find(identifier);
    if (pool == m_pool.end() || pool->isEmpty())
        return nullptr;
    TableViewCell *cell = pool->takeLast();
    // Marks the cell as free, so tile() places it instead of taking it for one that is pooled or
    // already in sight.
    cell->m_held = TableViewCell::Held::Nowhere;
    cell->m_heldBy = nullptr;
    cell->setSelected(false);
    cell->prepareForReuse();
    return cell;
}

void TableView::reloadData()
{
    // The cells go to the pool before the layout changes, so the tiling below can hand them out
    // again.
    for (TableViewCell *cell : std::as_const(m_visible))
        enqueue(cell);
    m_visible.clear();
    for (auto *views : {&m_headers, &m_footers}) {
        for (const QPointer<QWidget> &view : std::as_const(*views)) {
            if (view) {
                view->hide();
                // Deleted later, so a reload started from a handler of one of these views does not
                // destroy it while it runs.
                view->deleteLater();
            }
        }
        views->clear();
    }
    computeLayout();
    // The selection is a path, not a cell: it survives a reload as long as a row with that path
    // exists.
    if (m_selected.isValid() && flatIndex(m_selected) < 0)
        m_selected = {};
    clampOffset();
    tile();
}

void TableView::reloadRows(const QList<IndexPath> &paths)
{
    // Heights are asked anew for the whole table, not just for the given rows; the other rows in
    // sight keep their cells, which placeAll() moves.
    computeLayout();
    for (const IndexPath &path : paths) {
        const int flat = flatIndex(path);
        // A path outside the table gives -1, which is no key of m_visible, so nothing is taken for
        // it.
        if (TableViewCell *cell = m_visible.take(flat))
            enqueue(cell);
    }
    placeAll();
    clampOffset();
    tile();
}

void TableView::insertRows(const QList<IndexPath> &paths)
{
    // The data source must hold the new rows already: shiftVisible() asks it for the counts and
    // heights after the change. The same goes for rows deleted.
    shiftVisible(paths, +1);
}

void TableView::deleteRows(const QList<IndexPath> &paths)
{
    shiftVisible(paths, -1);
}

void TableView::shiftVisible(const QList<IndexPath> &paths, int direction)
{
    // Inserted rows are numbered as after the change, deleted ones as before it;
    // taken in order, each moves the rows after it in its section by one.
    QList<IndexPath> sorted = paths;
    std::sort(sorted.begin(), sorted.end());
    // Gives the path a row has after the change. With rows 2 and 3 inserted, old row 2 goes to 3
    // and then to 4, while row 1 stays; the ascending order makes this work. With rows 2 and 5
    // deleted, old row 6 has two before it and becomes 4.
    const auto moved = [&](IndexPath path) -> IndexPath {
        if (direction > 0) {
            for (const IndexPath &at : std::as_const(sorted)) {
                if (at.section == path.section && at.row <= path.row)
                    ++path.row;
            }
            return path;
        }
        int before = 0;
        for (const IndexPath &at : std::as_const(sorted)) {
            // A deleted row has no new place: its invalid path sends its cell to the pool, or
            // clears the selection.
            if (at == path)
                return {};
            if (at.section == path.section && at.row < path.row)
                ++before;
        }
        path.row -= before;
        return path;
    };

    // The flat keys are turned into paths while the old sections still stand; after
    // computeLayout() the same numbers would mean other rows.
    QList<QPair<IndexPath, TableViewCell *>> kept;
    for (auto it = m_visible.cbegin(); it != m_visible.cend(); ++it)
        kept.append({pathOf(it.key()), it.value()});
    m_visible.clear();
    if (m_selected.isValid())
        m_selected = moved(m_selected);
    computeLayout();
    for (const auto &[path, cell] : std::as_const(kept)) {
        const int flat = flatIndex(moved(path));
        // A cell whose row is gone, or whose place another kept cell has taken, is recycled, so
        // one row never has two cells.
        if (flat < 0 || m_visible.contains(flat)) {
            enqueue(cell);
            continue;
        }
        m_visible.insert(flat, cell);
    }
    placeAll();
    if (m_selected.isValid() && flatIndex(m_selected) < 0)
        m_selected = {};
    clampOffset();
    tile();
}

int TableView::numberOfRows(int section) const
{
    return section >= 0 && section < numberOfSections() ? m_sections[size_t(section)].rowCount : 0;
}

void TableView::Slots::assign(std::vector<int> heights)
{
    m_heights = std::move(heights);
    const size_t n = m_heights.size();
    // A binary indexed tree: entry i sums the slots that end at slot i - 1, as many as the lowest
    // set bit of i, and entry 0 stays unused. Heights 10, 20, 30, 40 give entries 10, 30, 30, 100.
    m_tree.assign(n + 1, 0);
    for (size_t i = 1; i <= n; ++i) {
        m_tree[i] += m_heights[i - 1];
        // The lowest set bit of i added to i gives the next entry that covers this one, so a
        // single pass fills the tree.
        const size_t parent = i + (i & (~i + 1));
        if (parent <= n)
            m_tree[parent] += m_tree[i];
    }
}

int TableView::Slots::top(int slot) const
{
    int sum = 0;
    // Dropping the lowest bit each time walks the blocks before the slot: with heights 10, 20, 30,
    // 40, top(3) adds entries 3 and 2, 30 + 30 = 60. A slot equal to size() gives the sum of all
    // heights.
    for (size_t i = size_t(std::clamp(slot, 0, size())); i > 0; i &= i - 1)
        sum += m_tree[i];
    return sum;
}

int TableView::Slots::at(int y) const
{
    // A y above the content counts as the first slot, while one at or past the end gives size();
    // callers must check for both.
    if (y < 0)
        return 0;
    // The most slots whose heights together stay at or under y: the next one holds y.
    size_t pos = 0;
    // Starts from the largest power of two within the size and halves it. With heights 10, 20, 30,
    // 40 and y = 35, a step of 4 is too far (100), 2 fits (30, leaving 5), 1 does not (30), so
    // slot 2 holds it. Slots of height 0 are stepped over.
    size_t step = 1;
    while (step * 2 <= m_heights.size())
        step *= 2;
    for (; step > 0; step /= 2) {
        if (pos + step <= m_heights.size() && m_tree[pos + step] <= y) {
            pos += step;
            y -= m_tree[pos];
        }
    }
    return int(pos);
}

void TableView::Slots::setHeight(int slot, int height)
{
    const int delta = height - m_heights[size_t(slot)];
    m_heights[size_t(slot)] = height;
    // Only the entries that cover this slot change, so a measured row costs a logarithmic number
    // of steps rather than a new layout.
    for (size_t i = size_t(slot) + 1; i < m_tree.size(); i += i & (~i + 1))
        m_tree[i] += delta;
}

void TableView::computeLayout()
{
    m_sections.clear();
    m_measured.clear();
    std::vector<int> heights;
    TableViewDataSource *source = dataSource();
    const int sections = source ? std::max(0, source->numberOfSections(this)) : 0;
    m_sections.reserve(size_t(sections));
    int rows = 0;
    for (int s = 0; s < sections; ++s) {
        Section section;
        section.firstRow = rows;
        section.rowCount = std::max(0, source->numberOfRows(this, s));
        // A section takes its row count plus two slots, as header and footer have one even at
        // height 0. With 3 rows in section 0, section 1 starts at slot 5.
        section.firstSlot = int(heights.size());
        heights.push_back(std::max(0, source->heightForHeader(this, s)));
        heights.reserve(heights.size() + size_t(section.rowCount) + 1);
        m_measured.reserve(m_measured.size() + size_t(section.rowCount));
        for (int r = 0; r < section.rowCount; ++r) {
            const std::optional<int> estimate = source->estimatedHeightForRow(this, {s, r});
            // An estimate stands in until the row comes near sight; negative heights count as 0,
            // which keeps the slot positions in ascending order for the search in at().
            heights.push_back(std::max(0, estimate ? *estimate : source->heightForRow(this, {s, r})));
            m_measured.push_back(!estimate);
        }
        heights.push_back(std::max(0, source->heightForFooter(this, s)));
        rows += section.rowCount;
        m_sections.push_back(section);
    }
    m_slots.assign(std::move(heights));
    setContentLength(contentTop() + m_slots.total());
}

int TableView::contentTop() const
{
    return m_tableHeader ? m_tableHeader->height() : 0;
}

int TableView::slotOfRow(int flat) const
{
    // Takes the flat index of an existing row only, as the path's section is used as an index.
    // With sections of 3 and 2 rows, flat row 3 is row 0 of section 1, in slot 5 + 1 = 6.
    const IndexPath path = pathOf(flat);
    return m_sections[size_t(path.section)].firstSlot + 1 + path.row;
}

int TableView::sectionOfSlot(int slot) const
{
    // The last section starting at or before the slot. First slots differ between sections, even
    // empty ones, so the answer is unique: with sections starting at 0 and 5, slot 4 is the footer
    // of section 0.
    auto it = std::upper_bound(m_sections.cbegin(), m_sections.cend(), slot,
                               [](int at, const Section &section) { return at < section.firstSlot; });
    return int(it - m_sections.cbegin()) - 1;
}

bool TableView::measure(int flat)
{
    if (m_measured[size_t(flat)])
        return false;
    // Set before the source is asked, so a row is measured at most once per layout. The result
    // tells whether its height changed, not whether it was asked for.
    m_measured[size_t(flat)] = true;
    TableViewDataSource *source = dataSource();
    if (!source)
        return false;
    const int slot = slotOfRow(flat);
    const int height = std::max(0, source->heightForRow(this, pathOf(flat)));
    if (height == m_slots.height(slot))
        return false;
    m_slots.setHeight(slot, height);
    return true;
}

std::pair<int, int> TableView::rowsIn(int top, int bottom) const
{
    // From the slot holding the top edge to the last one starting above the bottom edge,
    // the rows among them.
    const int base = contentTop();
    // One search finds the first slot; from there the heights are added up, so the cost follows
    // what is in the span and not the size of the table.
    int slot = m_slots.at(top - base);
    int first = -1;
    int end = -1;
    for (int y = base + m_slots.top(slot); slot < m_slots.size() && y < bottom; ++slot) {
        const int height = m_slots.height(slot);
        const Section &s = m_sections[size_t(sectionOfSlot(slot))];
        // Gives -1 for the header and rowCount for the footer, which the next test leaves out.
        const int row = slot - s.firstSlot - 1;
        if (row >= 0 && row < s.rowCount && y + height > top) {
            if (first < 0)
                first = s.firstRow + row;
            end = s.firstRow + row + 1;
        }
        y += height;
    }
    // The range is half open, and (0, 0) stands for no rows.
    return first < 0 ? std::pair(0, 0) : std::pair(first, end);
}

bool TableView::measureNearSight()
{
    const auto [shownTop, shownBottom] = shownSpan();
    if (shownTop >= shownBottom || m_measured.empty())
        return false;
    bool moved = false;
    // Each round measures what is near sight as it stands; a row that measured shorter than
    // its estimate brings more rows near sight, measured in the next round.
    for (;;) {
        const int offset = int(contentOffset());
        const int top = offset + shownTop - kMargin;
        const int bottom = offset + shownBottom + kMargin;
        // The row at the top of what shows keeps its place on screen.
        const int anchorY = offset + shownTop;
        // Past the end at() gives size(), so the last slot serves as the anchor there. There is
        // one, as m_measured was found not empty.
        const int anchorSlot = std::min(m_slots.at(anchorY - contentTop()), m_slots.size() - 1);
        // Where the anchor's top stands on screen. With its top at 480 and an offset of 500 this
        // is -20; if rows above it grow by 30, its top is 510 and the offset becomes 510 + 20 =
        // 530.
        const int anchorScreen = contentTop() + m_slots.top(anchorSlot) - offset;
        const auto [first, end] = rowsIn(top, bottom);
        bool asked = false;
        bool changed = false;
        for (int flat = first; flat < end; ++flat) {
            if (m_measured[size_t(flat)])
                continue;
            // Each round that goes on has marked at least one more row as measured, so the loop
            // ends.
            asked = true;
            changed = measure(flat) || changed;
        }
        if (!asked)
            break;
        if (!changed)
            continue;
        moved = true;
        setContentLength(contentTop() + m_slots.total());
        const qreal kept = contentTop() + m_slots.top(anchorSlot) - anchorScreen;
        // Compared as whole pixels, so an offset with a fraction is not rounded down when the
        // anchor did not move.
        if (int(kept) != offset)
            setContentOffset(kept);
    }
    return moved;
}

std::pair<int, int> TableView::shownSpan() const
{
    // Cuts the viewport by each parent's height in turn, up to the window. A table with a viewport
    // of 2000 at y = -300 in a window 600 high shows 300 to 900. A span whose top is not above its
    // bottom means nothing shows.
    int top = 0;
    int bottom = viewportLength();
    int y = 0; // the table's top in the coordinates of the view reached
    for (const QWidget *view = this; !view->isWindow() && view->parentWidget(); view = view->parentWidget()) {
        y += view->y();
        top = std::max(top, -y);
        bottom = std::min(bottom, view->parentWidget()->height() - y);
    }
    return {top, bottom};
}

void TableView::watchAncestors()
{
    // Lets go of the old chain before watching the new one, or views the table has left would go
    // on causing tilings.
    for (const QPointer<QWidget> &view : std::as_const(m_ancestors)) {
        if (view)
            view->removeEventFilter(this);
    }
    m_ancestors.clear();
    // The window itself is watched too, since its size bounds what shows; a table that is a window
    // has nothing around it.
    for (QWidget *view = isWindow() ? nullptr : parentWidget(); view; view = view->isWindow() ? nullptr : view->parentWidget()) {
        view->installEventFilter(this);
        m_ancestors.append(view);
    }
}

void TableView::markInSight(TableViewCell *cell)
{
    cell->m_heldBy = this;
    cell->m_held = TableViewCell::Held::InSight;
}

void TableView::tile()
{
    // A measure near sight moves the offset to keep the top row steady, which tiles again:
    // the tiling under way sees the new offset.
    if (m_tiling)
        return;
    const QScopedValueRollback tiling(m_tiling, true);
    // Rows that measured otherwise than their estimates moved the cells below them.
    if (measureNearSight())
        placeAll();
    // Only what the views around the table let show: a table sized to all its rows
    // would otherwise build every one of them.
    const auto [shownTop, shownBottom] = shownSpan();
    const bool shown = shownTop < shownBottom;
    const int top = int(contentOffset()) + shownTop - kMargin;
    // With nothing in sight both edges are equal, which tileSupplements() takes as no span, and
    // the empty row range sends all cells to the pool.
    const int bottom = shown ? int(contentOffset()) + shownBottom + kMargin : top;
    // The rows reaching below the top edge and starting above the bottom one.
    const auto [first, end] = shown ? rowsIn(top, bottom) : std::pair(0, 0);

    // Recycled before new cells are asked for, so the source can dequeue the very cells that just
    // went out of sight.
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        if (it.key() < first || it.key() >= end) {
            enqueue(it.value());
            it = m_visible.erase(it);
        } else {
            ++it;
        }
    }
    TableViewDataSource *source = dataSource();
    for (int flat = first; source && flat < end; ++flat) {
        if (m_visible.contains(flat))
            continue;
        const IndexPath path = pathOf(flat);
        TableViewCell *cell = source->cellForRow(this, path);
        // The held state counts only when this table set it; a cell last held by another table is
        // treated as free.
        const bool ours = cell && cell->m_heldBy == this;
        if (ours && cell->m_held == TableViewCell::Held::Pooled) {
            // A pooled cell handed out without dequeueing leaves the pool.
            m_pool[cell->reuseIdentifier()].removeOne(cell);
            cell->m_held = TableViewCell::Held::Nowhere;
        }
        if (!cell || (ours && cell->m_held == TableViewCell::Held::InSight))
            cell = new TableViewCell; // an empty row rather than one cell in two places
        if (cell->parent() != contentView())
            cell->setParent(contentView());
        // A recycled cell knows nothing of its new row, so the selection is taken from the path.
        cell->setSelected(path == m_selected);
        markInSight(cell);
        m_visible.insert(flat, cell);
        placeCell(flat, cell);
        // Shown last, once it has its place and selection: a recycled or reparented cell arrives
        // hidden.
        cell->show();
    }
    tileSupplements(Supplement::Header, top, bottom);
    tileSupplements(Supplement::Footer, top, bottom);
}

void TableView::tileSupplements(Supplement kind, int top, int bottom)
{
    QMap<int, QPointer<QWidget>> &views = kind == Supplement::Header ? m_headers : m_footers;
    const bool none = bottom <= top;
    for (auto it = views.begin(); it != views.end();) {
        const QRect frame = kind == Supplement::Header ? rectForHeader(it.key()) : rectForFooter(it.key());
        // QRect::bottom() is the last pixel inside, so a view from 0 with height 20 ends at 19 and
        // goes when top is 20.
        if (none || !it.value() || frame.isEmpty() || frame.bottom() < top || frame.top() >= bottom) {
            if (it.value()) {
                it.value()->hide();
                it.value()->deleteLater();
            }
            it = views.erase(it);
        } else {
            ++it;
        }
    }
    TableViewDataSource *source = dataSource();
    if (!source || none)
        return;
    // Sections whose header starts above the bottom edge, from the one holding the top edge.
    const int from = m_slots.size() ? std::max(0, sectionOfSlot(std::min(m_slots.at(top - contentTop()), m_slots.size() - 1))) : 0;
    // Headers lie in ascending order and a footer lies below its header, so the first header at or
    // past the bottom edge ends the search for both kinds.
    for (int s = from; s < numberOfSections() && contentTop() + m_slots.top(headerSlot(s)) < bottom; ++s) {
        const QRect frame = kind == Supplement::Header ? rectForHeader(s) : rectForFooter(s);
        if (frame.isEmpty() || frame.bottom() < top || frame.top() >= bottom || views.contains(s))
            continue;
        QWidget *view = kind == Supplement::Header ? source->viewForHeader(this, s) : source->viewForFooter(this, s);
        // Nothing is recorded for a section without a view, so the source is asked again at each
        // tiling while the frame is near sight.
        if (!view)
            continue;
        // The table owns the view from here and deletes it when it leaves the span, so the source
        // has to make a new one at each call.
        view->setParent(contentView());
        view->setGeometry(frame);
        view->show();
        views.insert(s, view);
    }
}

QRect TableView::rowFrame(int flat) const
{
    const int slot = slotOfRow(flat);
    return QRect(0, contentTop() + m_slots.top(slot), width(), m_slots.height(slot));
}

void TableView::placeCell(int flat, TableViewCell *cell)
{
    cell->setGeometry(rowFrame(flat));
}

void TableView::placeAll()
{
    if (m_tableHeader)
        m_tableHeader->setGeometry(0, 0, width(), m_tableHeader->height());
    for (auto it = m_visible.cbegin(); it != m_visible.cend(); ++it)
        placeCell(it.key(), it.value());
    for (auto it = m_headers.cbegin(); it != m_headers.cend(); ++it) {
        if (it.value())
            it.value()->setGeometry(rectForHeader(it.key()));
    }
    for (auto it = m_footers.cbegin(); it != m_footers.cend(); ++it) {
        if (it.value())
            it.value()->setGeometry(rectForFooter(it.key()));
    }
}

void TableView::enqueue(TableViewCell *cell)
{
    cell->hide();
    // Without an identifier no dequeue could ask for the cell by kind, so it is deleted instead of
    // pooled.
    if (cell->reuseIdentifier().isEmpty()) {
        cell->m_held = TableViewCell::Held::Nowhere;
        cell->m_heldBy = nullptr;
        // Later: the cell may be the one whose tap is being handled.
        cell->deleteLater();
        return;
    }
    cell->m_heldBy = this;
    cell->m_held = TableViewCell::Held::Pooled;
    m_pool[cell->reuseIdentifier()].append(cell);
}

void TableView::clampOffset()
{
    // During a drag the offset follows the pointer; clamping it here would pull the content away
    // from it.
    if (isDragging())
        return;
    const qreal offset = std::clamp(contentOffset(), minimumOffset(), maximumOffset());
    setContentOffset(offset);
}

int TableView::flatIndex(const IndexPath &path) const
{
    if (path.section < 0 || path.section >= numberOfSections())
        return -1;
    const Section &section = m_sections[size_t(path.section)];
    // With sections of 3 and 2 rows, row 1 of section 1 is flat row 4. Callers look up the -1 of a
    // missing row in m_visible without a check, as no cell is ever kept under it.
    return path.row >= 0 && path.row < section.rowCount ? section.firstRow + path.row : -1;
}

IndexPath TableView::pathOf(int flat) const
{
    // The last section starting at or before the row holds it (empty sections before
    // it start at the same row but come earlier).
    auto it = std::upper_bound(m_sections.cbegin(), m_sections.cend(), flat,
                               [](int row, const Section &section) { return row < section.firstRow; });
    if (it == m_sections.cbegin())
        return {};
    --it;
    // An index past the last row of the last section ends here, as does any index when that
    // section is empty and holds no row.
    if (flat >= it->firstRow + it->rowCount)
        return {};
    return {int(it - m_sections.cbegin()), flat - it->firstRow};
}

IndexPath TableView::indexPathForRow(const QPoint &point) const
{
    if (point.x() < 0 || point.x() >= width())
        return {};
    // From view to content coordinates, then past the table header, so 0 is the top of the first
    // slot.
    const int y = point.y() + int(contentOffset()) - contentTop();
    const int slot = m_slots.at(y);
    // y is tested as well as the slot, since at() gives slot 0 for a negative y and a point on the
    // table header would pass for the first section.
    if (y < 0 || slot >= m_slots.size())
        return {};
    const int section = sectionOfSlot(slot);
    const int row = slot - headerSlot(section) - 1;
    if (row < 0 || row >= m_sections[size_t(section)].rowCount)
        return {};
    return {section, row};
}

QRect TableView::rectForRow(const IndexPath &path) const
{
    const int flat = flatIndex(path);
    return flat < 0 ? QRect() : rowFrame(flat);
}

bool TableView::isRowMeasured(const IndexPath &path) const
{
    const int flat = flatIndex(path);
    return flat >= 0 && m_measured[size_t(flat)];
}

QRect TableView::rectForHeader(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return {};
    const int slot = headerSlot(section);
    return QRect(0, contentTop() + m_slots.top(slot), width(), m_slots.height(slot));
}

QRect TableView::rectForFooter(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return {};
    const int slot = footerSlot(section);
    return QRect(0, contentTop() + m_slots.top(slot), width(), m_slots.height(slot));
}

TableViewCell *TableView::cellForRow(const IndexPath &path) const
{
    // Null for a row that exists but is not near sight, as well as for a path outside the table.
    return m_visible.value(flatIndex(path));
}

QList<TableViewCell *> TableView::visibleCells() const
{
    return m_visible.values();
}

QList<IndexPath> TableView::indexPathsForVisibleRows() const
{
    QList<IndexPath> paths;
    paths.reserve(m_visible.size());
    for (auto it = m_visible.cbegin(); it != m_visible.cend(); ++it)
        paths.append(pathOf(it.key()));
    return paths;
}

int TableView::cellCount() const
{
    // Counts the cells in sight and in the pool; a cell dequeued but not yet placed is in neither.
    qsizetype count = m_visible.size();
    for (const QList<TableViewCell *> &pool : m_pool)
        count += pool.size();
    return int(count);
}

void TableView::scrollToRow(const IndexPath &path, ScrollPosition position)
{
    const int flat = flatIndex(path);
    if (flat < 0)
        return;
    // Measured first, then placed; the rows measured as they come near sight may move it,
    // so it is placed again on their heights (a second pass finds everything measured).
    if (measure(flat))
        setContentLength(contentTop() + m_slots.total());
    for (int pass = 0; pass < 3; ++pass) {
        const qreal before = contentOffset();
        scrollToFrame(rowFrame(flat), position);
        // One is added to both sides because qFuzzyCompare() is of no use near 0, a common offset.
        // The first pass never ends the loop, as its scroll may have measured rows on the way.
        if (qFuzzyCompare(before + 1, contentOffset() + 1) && pass > 0)
            break;
    }
}

void TableView::scrollToFrame(const QRect &frame, ScrollPosition position)
{
    const qreal view = visibleLength();
    qreal target = contentOffset();
    switch (position) {
    case ScrollPosition::Top:
        target = frame.top();
        break;
    case ScrollPosition::Middle:
        target = frame.top() + frame.height() / 2.0 - view / 2;
        break;
    case ScrollPosition::Bottom:
        target = frame.top() + frame.height() - view;
        break;
    case ScrollPosition::None:
        // Moves only as far as needed to bring the row in. With 400 visible at offset 100, a row
        // from 480 to 540 ends 40 too low, so the target is 540 - 400 = 140; a row already within
        // stays put.
        if (frame.top() < target)
            target = frame.top();
        else if (frame.top() + frame.height() > target + view)
            target = frame.top() + frame.height() - view;
        break;
    }
    // Rows near the ends cannot always reach the wanted position; the clamp keeps the content from
    // scrolling past them.
    setContentOffset(std::clamp(target, minimumOffset(), maximumOffset()));
}

void TableView::selectRow(const IndexPath &path)
{
    if (flatIndex(path) < 0)
        return;
    // The old cell is cleared first, so selecting the same row again leaves it selected. No signal
    // is sent from here: didSelectRow() comes only from a tap.
    if (TableViewCell *old = cellForRow(m_selected))
        old->setSelected(false);
    m_selected = path;
    if (TableViewCell *cell = cellForRow(path))
        cell->setSelected(true);
}

void TableView::deselectRow(const IndexPath &path)
{
    if (path != m_selected)
        return;
    if (TableViewCell *cell = cellForRow(path))
        cell->setSelected(false);
    m_selected = {};
}

void TableView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_tap = true;
        m_pressAt = event->position().toPoint();
    }
    DragScrollView::mousePressEvent(event);
}

void TableView::mouseMoveEvent(QMouseEvent *event)
{
    // Once past the slop the press is no tap any more, even if the pointer comes back to where it
    // started.
    if (m_pressed && (event->position().toPoint() - m_pressAt).manhattanLength() > kTapSlop)
        m_tap = false;
    DragScrollView::mouseMoveEvent(event);
}

void TableView::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tap = event->button() == Qt::LeftButton && m_pressed && m_tap;
    // Releasing another button leaves a left press under way as it is.
    if (event->button() == Qt::LeftButton)
        m_pressed = false;
    // The row under the finger before the content springs back from any small slip.
    const IndexPath path = tap ? indexPathForRow(event->position().toPoint()) : IndexPath();
    DragScrollView::mouseReleaseEvent(event);
    // Looked up again because the base handler ran in between and the rows may have changed; a tap
    // whose row has gone counts as one outside the rows.
    if (path.isValid() && flatIndex(path) >= 0) {
        // Selected before the signal, so a receiver can call deselectRow() at once.
        selectRow(path);
        Q_EMIT didSelectRow(path);
    } else if (tap) {
        Q_EMIT tappedOutsideRows();
    }
}

void TableView::resizeEvent(QResizeEvent *event)
{
    DragScrollView::resizeEvent(event);
    // Frames span the full width, so cells that stay in sight need new ones. Heights are not asked
    // again: where they depend on the width, a reload is needed.
    placeAll();
    tile();
}

bool TableView::event(QEvent *event)
{
    const bool handled = DragScrollView::event(event);
    switch (event->type()) {
    // Moving inside its parent or being shown can bring other rows into sight without any
    // scrolling.
    case QEvent::Move:
    case QEvent::Show:
        tile();
        break;
    case QEvent::ParentChange:
        watchAncestors();
        tile();
        break;
    default:
        break;
    }
    return handled;
}

bool TableView::eventFilter(QObject *watched, QEvent *event)
{
    // The drag-scroll view watches what is inside; these are the views around the table,
    // and one that moves, grows or shrinks shows another part of it.
    const auto around = std::find_if(m_ancestors.cbegin(), m_ancestors.cend(),
                                     [watched](const QPointer<QWidget> &view) { return view.data() == watched; });
    // Events of other watched objects belong to the base class, which has filters of its own.
    if (around == m_ancestors.cend())
        return DragScrollView::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ParentChange:
        // The chain above this view is a new one. The list is rebuilt here, so the iterator found
        // above must not be used afterwards.
        watchAncestors();
        tile();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        tile();
        break;
    default:
        break;
    }
    // The event is only observed; the view it was sent to still handles it.
    return false;
}

#include "moc_tableview.cpp"
