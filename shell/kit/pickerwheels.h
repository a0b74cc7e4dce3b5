#pragma once

#include <QWidget>

#include <functional>

class PickerWheel;

/// Side-by-side wheels, one per component, each turning through rows by title; the
/// province and city picker of the account screens and the date and time pickers. The
/// owner answers the counts and titles and hears every row the member picks.
class PickerWheels final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PickerWheels)
public:
    using RowCount = std::function<int(int component)>;
    using RowTitle = std::function<QString(int row, int component)>;

    PickerWheels(int components, RowCount rows, RowTitle title, QWidget *parent = nullptr);
    ~PickerWheels() override;

    int numberOfComponents() const { return m_wheels.size(); }
    PickerWheel *wheel(int component) const;
    int selectedRow(int component) const;
    /// Moves a wheel to @p row without telling the owner (a program choice, not the member's).
    void selectRow(int row, int component, bool animated = false);
    void reloadComponent(int component);
    /// Shares the width out by @p weights, one per component (equal shares by default).
    void setComponentWeights(const QList<int> &weights);
    void reloadAllComponents();
    /// Picks @p row of @p component as the member would.
    void pick(int row, int component);
    /// Makes @p component's wheel cyclic: its first row follows its last (PickerWheel).
    void setCyclic(int component, bool cyclic);

Q_SIGNALS:
    void didSelectRow(int row, int component);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutWheels();

    RowCount m_rows;
    RowTitle m_title;
    QList<PickerWheel *> m_wheels;
    QList<int> m_weights;
    bool m_programmatic = false;
};
