#pragma once

#include "platform/refresh/dragscrollview.h"
#include "platform/ui/weakdelegate.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>

#include <compare>
#include <optional>
#include <utility>
#include <vector>

class TableView;

/// A row's place: its section and its row within the section.
struct IndexPath {
    int section = -1;
    int row = -1;

    bool isValid() const { return section >= 0 && row >= 0; }
    friend bool operator==(const IndexPath &, const IndexPath &) = default;
    friend auto operator<=>(const IndexPath &, const IndexPath &) = default;
};

/// A row of a table. Cells made with a reuse identifier go back to the table's
/// pool when their row scrolls out of sight and come back from
/// TableView::dequeueReusableCell() for another row.
class TableViewCell : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TableViewCell)
public:
    explicit TableViewCell(const QString &reuseIdentifier = {}, QWidget *parent = nullptr);
    ~TableViewCell() override;

    QString reuseIdentifier() const { return m_reuseIdentifier; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    /// Called when the cell comes out of the pool, before the data source fills it again.
    virtual void prepareForReuse() {}

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend class TableView;
    // Where the table that holds the cell keeps it, so that the table knows in constant
    // time whether a cell its data source hands it is already in sight or pooled.
    enum class Held { Nowhere, InSight, Pooled };

    QString m_reuseIdentifier;
    bool m_selected = false;
    const TableView *m_heldBy = nullptr;
    Held m_held = Held::Nowhere;
};

/// What a table asks of its owner: the sections, the rows, their heights and cells.
/// Cells are asked only for rows in sight. A row's height is asked on each reload, unless the
/// source gives an estimate for it: then the estimate stands for the row until the row comes
/// near sight (within the table's margin), and heightForRow() is asked for it then, once
/// per reload. A list whose heights cost a text layout (a post, a comment, a message) so
/// costs what is on screen, not what the reply holds.
class TableViewDataSource
{
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSections(const TableView *tableView) const;
    virtual int numberOfRows(const TableView *tableView, int section) const = 0;
    /// The cell for @p path: one from TableView::dequeueReusableCell(), or a new one.
    virtual TableViewCell *cellForRow(TableView *tableView, const IndexPath &path) = 0;
    virtual int heightForRow(const TableView *tableView, const IndexPath &path) const;
    /// A cheap stand-in for heightForRow() (a height already measured, or a guess from the
    /// text's length), or none: the default, for heights that cost nothing to give.
    virtual std::optional<int> estimatedHeightForRow(const TableView *tableView, const IndexPath &path) const;
    /// A section's header and footer views (the table takes them) and their heights.
    virtual QWidget *viewForHeader(TableView *tableView, int section);
    virtual int heightForHeader(const TableView *tableView, int section) const;
    virtual QWidget *viewForFooter(TableView *tableView, int section);
    virtual int heightForFooter(const TableView *tableView, int section) const;
};

/// A vertical list that builds widgets only for the rows in sight (plus a margin),
/// takes them back as they leave and hands them out again by reuse identifier.
/// In sight means inside its window as well as its own frame: a table taller than the
/// views around it (one sized to all its rows) builds only the rows they let show, and
/// builds more when one of those views moves or grows.
/// Rows may differ in height; sections may have a header and a footer; a table
/// header view may sit above the first section. A tap on a row (not a drag)
/// selects it. Scrolling, pulling past the ends and springing back are the
/// drag-scroll view's.
/// Rows whose source gives an estimate are measured as they come near sight: a row that
/// measures otherwise than its estimate moves the rows below it, and the row at the top of
/// what shows stays where it is (the offset follows), so nothing on screen jumps.
class TableView final : public DragScrollView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TableView)
public:
    enum class ScrollPosition { None, Top, Middle, Bottom };
    /// How far beyond the viewport, above and below, rows are built.
    static constexpr int kMargin = 60;
    /// A press that moves further than this is a drag, not a tap.
    static constexpr int kTapSlop = 8;
    static constexpr int kDefaultRowHeight = 44;

    explicit TableView(QWidget *parent = nullptr);
    ~TableView() override;

    /// Held weakly.
    void setDataSource(TableViewDataSource *dataSource);
    TableViewDataSource *dataSource() const { return m_dataSource.get(); }

    /// A view above the first section (the table takes it; its height is kept).
    void setTableHeaderView(QWidget *view);
    QWidget *tableHeaderView() const { return m_tableHeader; }
    /// Hands the table header view back (hidden, without a parent) and leaves none.
    QWidget *takeTableHeaderView();

    /// A pooled cell of @p identifier, made ready for reuse; nullptr when the pool has none.
    TableViewCell *dequeueReusableCell(const QString &identifier);

    /// Asks the data source for everything again; the offset is kept within range.
    void reloadData();
    /// Asks for the heights again and for the cells of @p paths that are in sight.
    void reloadRows(const QList<IndexPath> &paths);
    /// The data source already holds the new rows (or lost the old ones): rows in
    /// sight keep their cells, moved to their new places.
    void insertRows(const QList<IndexPath> &paths);
    void deleteRows(const QList<IndexPath> &paths);

    int numberOfSections() const { return int(m_sections.size()); }
    int numberOfRows(int section) const;
    /// The row at @p point (in the table's coordinates); invalid outside every row.
    IndexPath indexPathForRow(const QPoint &point) const;
    /// The row's frame in content coordinates (from its estimate until it comes near sight).
    QRect rectForRow(const IndexPath &path) const;
    /// Whether heightForRow() has been asked for the row since the last reload, or its
    /// source gives no estimate (for tests and benchmarks).
    bool isRowMeasured(const IndexPath &path) const;
    QRect rectForHeader(int section) const;
    QRect rectForFooter(int section) const;
    /// The built cell of @p path, or nullptr when it is out of sight.
    TableViewCell *cellForRow(const IndexPath &path) const;
    /// The built cells in row order, and their rows.
    QList<TableViewCell *> visibleCells() const;
    QList<IndexPath> indexPathsForVisibleRows() const;
    /// Every cell alive: built and pooled (for tests and benchmarks).
    int cellCount() const;
    void scrollToRow(const IndexPath &path, ScrollPosition position);

    IndexPath indexPathForSelectedRow() const { return m_selected; }
    void selectRow(const IndexPath &path);
    void deselectRow(const IndexPath &path);

Q_SIGNALS:
    /// A row was tapped.
    void didSelectRow(const IndexPath &path);
    /// A tap hit no row: a header, a footer or the space below the rows.
    void tappedOutsideRows();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Section {
        int firstRow = 0; // the flat number of its first row
        int rowCount = 0;
        int firstSlot = 0; // its header's slot; its rows' slots follow, then its footer's
    };
    enum class Supplement { Header, Footer };

    // The heights of the slots (each section's header, its rows, then its footer), summed in
    // a Fenwick tree: a slot's top, the slot at a point and a change of height each cost
    // log n, so measuring a row as it comes near sight never walks the rows below it.
    class Slots
    {
    public:
        void assign(std::vector<int> heights);
        int size() const { return int(m_heights.size()); }
        int height(int slot) const { return m_heights[size_t(slot)]; }
        /// The sum of the heights before @p slot.
        int top(int slot) const;
        int total() const { return top(size()); }
        /// The slot that holds @p y (size() below the last one, 0 above the first).
        int at(int y) const;
        void setHeight(int slot, int height);

    private:
        std::vector<int> m_heights;
        std::vector<int> m_tree; // 1-based partial sums
    };

    void computeLayout();
    void scrollToFrame(const QRect &frame, ScrollPosition position);
    /// Asks the heights of the rows that are near sight and still stand on their estimates,
    /// keeping the row at the top of what shows where it is, until nothing near sight is
    /// left unmeasured; whether any row's height changed.
    bool measureNearSight();
    /// Asks the row's height when it still stands on its estimate; whether it changed.
    bool measure(int flat);
    int slotOfRow(int flat) const;
    int headerSlot(int section) const { return m_sections[size_t(section)].firstSlot; }
    int footerSlot(int section) const
    {
        const Section &s = m_sections[size_t(section)];
        return s.firstSlot + 1 + s.rowCount;
    }
    /// The section whose header, rows or footer @p slot is.
    int sectionOfSlot(int slot) const;
    int contentTop() const;
    /// The rows whose frames reach into [top, bottom) of the content: [first, end).
    std::pair<int, int> rowsIn(int top, int bottom) const;
    /// Builds what came into sight, takes back what left it.
    void tile();
    void placeCell(int flat, TableViewCell *cell);
    /// Puts every built view at its frame (after a resize or a change of rows).
    void placeAll();
    void enqueue(TableViewCell *cell);
    void clampOffset();
    void shiftVisible(const QList<IndexPath> &paths, int direction);
    int flatIndex(const IndexPath &path) const;
    IndexPath pathOf(int flat) const;
    QRect rowFrame(int flat) const;
    void tileSupplements(Supplement kind, int top, int bottom);
    /// The rows of the viewport that the views around the table let show, in its own
    /// coordinates: [first, second).
    std::pair<int, int> shownSpan() const;
    /// Follows the views around the table, whose moves and sizes change what shows of it.
    void watchAncestors();
    void markInSight(TableViewCell *cell);

    WeakDelegate<TableViewDataSource> m_dataSource;
    QPointer<QWidget> m_tableHeader;
    std::vector<Section> m_sections;
    Slots m_slots;
    // By flat row (all sections' rows in order): whether its height was asked, not estimated.
    std::vector<bool> m_measured;
    bool m_tiling = false;
    QMap<int, TableViewCell *> m_visible; // by flat row
    QHash<QString, QList<TableViewCell *>> m_pool;
    QMap<int, QPointer<QWidget>> m_headers; // by section
    QMap<int, QPointer<QWidget>> m_footers;
    QList<QPointer<QWidget>> m_ancestors;
    IndexPath m_selected;
    QPoint m_pressAt;
    bool m_pressed = false;
    bool m_tap = false;
};
