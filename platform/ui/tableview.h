#pragma once

#include "platform/refresh/dragscrollview.h"
#include "platform/ui/weakdelegate.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>

#include <compare>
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
/// Heights are asked for every row on each reload; cells only for rows in sight.
class TableViewDataSource
{
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSections(const TableView *tableView) const;
    virtual int numberOfRows(const TableView *tableView, int section) const = 0;
    /// The cell for @p path: one from TableView::dequeueReusableCell(), or a new one.
    virtual TableViewCell *cellForRow(TableView *tableView, const IndexPath &path) = 0;
    virtual int heightForRow(const TableView *tableView, const IndexPath &path) const;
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
    /// The row's frame in content coordinates.
    QRect rectForRow(const IndexPath &path) const;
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
        int top = 0; // the header's top
        int headerHeight = 0;
        int firstRow = 0; // the flat number of its first row
        int rowCount = 0;
        int footerTop = 0;
        int footerHeight = 0;
    };
    enum class Supplement { Header, Footer };

    void computeLayout();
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
    // Every row's top and height, by flat row (all sections' rows in order).
    std::vector<int> m_rowTops;
    std::vector<int> m_rowHeights;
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
