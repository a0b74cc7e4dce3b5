/*
 * Lays wheels side by side and fills each with rows counted and titled by two callbacks from the
 * owner. A member's turn of a wheel reaches the owner as didSelectRow(), while moves made by
 * selectRow() and the reloads are muted through m_programmatic. The callbacks are asked only
 * during a reload, so a change in the owner's data shows after the next one.
 */
#include "pickerwheels.h"

#include "pickerwheel.h"

#include <QResizeEvent>

// The reload at the end already runs both callbacks, so whatever they capture must be ready before
// this object is made.
PickerWheels::PickerWheels(int components, RowCount rows, RowTitle title, QWidget *parent)
    : QWidget(parent)
    , m_rows(std::move(rows))
    , m_title(std::move(title))
{
    setObjectName(QStringLiteral("pickerWheels"));
    for (int c = 0; c < components; ++c) {
        auto *list = new PickerWheel(this);
        list->setObjectName(QStringLiteral("wheel%1").arg(c));
        // A wheel that has become empty has row -1, which is not passed on as a choice.
        connect(list, &PickerWheel::currentRowChanged, this, [this, c](int row) {
            if (!m_programmatic && row >= 0)
                Q_EMIT didSelectRow(row, c);
        });
        m_wheels << list;
    }
    reloadAllComponents();
}

PickerWheels::~PickerWheels() = default;

// Null for a number outside the list; the methods here test for it before using the wheel.
PickerWheel *PickerWheels::wheel(int component) const
{
    return m_wheels.value(component);
}

int PickerWheels::selectedRow(int component) const
{
    PickerWheel *list = wheel(component);
    return list ? list->currentRow() : -1;
}

void PickerWheels::selectRow(int row, int component, bool)
{
    PickerWheel *list = wheel(component);
    if (!list)
        return;
    m_programmatic = true;
    list->setCurrentRow(row);
    m_programmatic = false;
}

void PickerWheels::reloadComponent(int component)
{
    PickerWheel *list = wheel(component);
    if (!list)
        return;
    // Read before setItems() replaces the rows; an empty wheel's -1 becomes 0. If row 30 was
    // chosen and only 28 rows come back, the wheel lands on row 27, and the owner gets no signal
    // about it.
    const int keep = std::max(0, list->currentRow());
    m_programmatic = true;
    const int rows = m_rows ? m_rows(component) : 0;
    QStringList titles;
    titles.reserve(rows);
    for (int r = 0; r < rows; ++r)
        titles << (m_title ? m_title(r, component) : QString());
    list->setItems(titles);
    if (rows > 0)
        list->setCurrentRow(std::min(keep, rows - 1));
    m_programmatic = false;
}

void PickerWheels::reloadAllComponents()
{
    for (int c = 0; c < m_wheels.size(); ++c)
        reloadComponent(c);
}

void PickerWheels::pick(int row, int component)
{
    PickerWheel *list = wheel(component);
    if (!list || row < 0 || row >= list->count())
        return;
    if (list->currentRow() == row) {
        Q_EMIT didSelectRow(row, component); // a wheel settling on its row again still reports it
        return;
    }
    // Left unmuted on purpose: the wheel's own currentRowChanged() leads to didSelectRow().
    list->setCurrentRow(row);
}

void PickerWheels::setCyclic(int component, bool cyclic)
{
    if (PickerWheel *list = wheel(component))
        list->setCyclic(cyclic);
}

void PickerWheels::setComponentWeights(const QList<int> &weights)
{
    m_weights = weights;
    layoutWheels();
}

void PickerWheels::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutWheels();
}

void PickerWheels::layoutWheels()
{
    if (m_wheels.isEmpty())
        return;
    // A missing weight counts as 1 and a smaller one is raised to 1, so the total is never zero
    // when it divides below.
    int total = 0;
    for (int c = 0; c < m_wheels.size(); ++c)
        total += std::max(1, m_weights.value(c, 1));
    // Each wheel ends where its share of the weights ends, so the last one reaches the edge.
    int left = 0;
    int before = 0;
    for (int c = 0; c < m_wheels.size(); ++c) {
        before += std::max(1, m_weights.value(c, 1));
        // Working from the running sum keeps rounding losses from adding up: three equal wheels in
        // 100 pixels end at 33, 66 and 100.
        const int right = width() * before / total;
        m_wheels.at(c)->setGeometry(left, 0, right - left, height());
        left = right;
    }
}
