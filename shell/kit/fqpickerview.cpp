/*
 * Fills one or two lists from the data source and turns taps into an index path for the delegate.
 * Presenting settles the selection first and then reloads the lists, which highlight it. A tap on
 * the left goes through chooseSection(), which either refills the right list or reports at once; a
 * tap on the right goes through chooseRow(), which always reports. Showing and fading are left to
 * the PopoverFade, whose callback leads back to dismissPopoverAnimated().
 */
#include "fqpickerview.h"

#include "shell/kit/fqpickercell.h"
#include "shell/kit/popoverfade.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

// One loader shared by all pickers; it is empty until setIconLoader() is called.
FQPickerView::IconLoader &iconLoader()
{
    static FQPickerView::IconLoader loader;
    return loader;
}

} // namespace

FQPickerViewDataSource::~FQPickerViewDataSource() = default;
FQPickerViewDelegate::~FQPickerViewDelegate() = default;
// Does nothing, so a delegate need not override it.
void FQPickerViewDelegate::didSelectAtIndexPath(FQPickerView *, const FQIndexPath &) {}

FQPickerView::FQPickerView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
    , m_fade(new PopoverFade(this, [this] { dismissPopoverAnimated(true); }))
    , m_table1(makeList())
{
    setGeometry(frame);
    m_table1->setObjectName(QStringLiteral("tableView1"));
    m_table1->setGeometry(rect());
    connect(m_table1, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        chooseSection(m_table1->row(item));
    });
    hide();
}

FQPickerView::~FQPickerView() = default;

QPushButton *FQPickerView::backgroundButton() const
{
    return m_fade->background();
}

void FQPickerView::setIconLoader(IconLoader loader)
{
    iconLoader() = std::move(loader);
}

QListWidget *FQPickerView::makeList()
{
    auto *list = new QListWidget(this);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setFrameShape(QFrame::NoFrame);
    list->setFocusPolicy(Qt::NoFocus);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

void FQPickerView::setNumberOfComponents(int components)
{
    m_components = components;
    // The second list is made once and then kept; going back to one component only changes the
    // count.
    if (components > 1 && !m_table2) {
        m_table2 = makeList();
        m_table2->setObjectName(QStringLiteral("tableView2"));
        m_table2->setGeometry(122, 0, width() - 122, height());
        m_table2->setStyleSheet(QStringLiteral("QListWidget { color: darkgray; font-size: 15px; }"));
        connect(m_table2, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
            chooseRow(m_table2->row(item));
        });
        // A child added to a parent that is already visible stays hidden until it is shown.
        m_table2->show();
    }
}

void FQPickerView::presentPopoverFromRect(const QRect &, QWidget *view, bool)
{
    if (!view)
        return;
    m_fade->show(view, view->rect());
    // The first showing starts at row 0, not at the struct's default of -1; an earlier choice is
    // kept. This must come before the reloads, which read the selection.
    if (!m_selected)
        m_selected = FQIndexPath{0, 0};
    reloadLeft();
    if (m_components > 1)
        reloadRight();
}

void FQPickerView::dismissPopoverAnimated(bool)
{
    m_fade->fadeOut();
}

void FQPickerView::reloadLeft()
{
    m_table1->clear();
    if (!m_dataSource)
        return;
    const int sections = m_dataSource->numberOfSectionsInPickerView(this);
    for (int s = 0; s < sections; ++s) {
        auto *item = new QListWidgetItem(m_table1);
        auto *cell = new FQPickerCell;
        cell->nameLabel()->setText(m_dataSource->titleForSection(this, s));
        const QString icon = m_dataSource->iconForSection(this, s);
        // Calling an empty std::function would throw, so without a loader the row is treated like
        // one without an icon.
        if (!icon.isEmpty() && iconLoader()) {
            iconLoader()(cell->iconView(), icon);
        } else {
            const QRect r = cell->nameLabel()->geometry();
            // With no icon to clear, the name moves left from 40 to 25.
            cell->nameLabel()->setGeometry(25, r.y(), r.width(), r.height());
        }
        item->setSizeHint(QSize(width(), cell->height()));
        m_table1->setItemWidget(item, cell);
    }
    // The selection may come from outside or from an earlier, longer list, so it is checked
    // against the present count. Setting the row in code does not emit itemClicked, so
    // chooseSection() is not entered again.
    if (m_selected && m_selected->section >= 0 && m_selected->section < sections)
        m_table1->setCurrentRow(m_selected->section);
}

void FQPickerView::reloadRight()
{
    if (!m_table2)
        return;
    m_table2->clear();
    if (!m_dataSource || !m_selected)
        return;
    const int section = m_selected->section;
    const int rows = m_dataSource->numberOfRowsInSection(this, section);
    for (int r = 0; r < rows; ++r) {
        auto *item = new QListWidgetItem(QStringLiteral("    ") + m_dataSource->titleForRow(this, r, section), m_table2);
        item->setSizeHint(QSize(m_table2->width(), 44));
    }
    // After chooseSection() the row is -1, and no row is highlighted.
    if (m_selected->row >= 0 && m_selected->row < rows)
        m_table2->setCurrentRow(m_selected->row);
}

void FQPickerView::chooseSection(int section)
{
    // A second tap on the chosen entry changes nothing and is not reported.
    if (m_selected && m_selected->section == section)
        return;
    m_selected = FQIndexPath{section, -1};
    m_table1->setCurrentRow(section);
    const int rows = m_dataSource ? m_dataSource->numberOfRowsInSection(this, section) : 0;
    // With rows to show in a second list, the delegate hears nothing until chooseRow(). Otherwise
    // the entry itself is the choice: section 2 is reported as {2, -1}.
    if (rows > 0 && m_components > 1) {
        reloadRight();
        return;
    }
    if (m_delegate)
        m_delegate->didSelectAtIndexPath(this, *m_selected);
}

void FQPickerView::chooseRow(int row)
{
    // With no selection yet, the row is taken to belong to section 0.
    if (!m_selected)
        m_selected = FQIndexPath{};
    m_selected->row = row;
    if (m_delegate)
        m_delegate->didSelectAtIndexPath(this, *m_selected);
}
