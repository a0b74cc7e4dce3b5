#pragma once

#include <QStringList>
#include <QWidget>

/// One wheel of a picker, as on a phone: its rows turn under a drag and come to rest with
/// one row in the band across the middle, which is the chosen one. A tap on a row above or
/// below the band turns the wheel to it; the mouse wheel turns it a row at a time. A cyclic
/// wheel (a clock's hours and minutes) has no ends: its first row follows its last, both
/// ways, and its rows fill it above and below the band whichever is chosen.
class PickerWheel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PickerWheel)
public:
    static constexpr int kRowHeight = 36;
    /// The pixel size of the title in the band (rows away from it are drawn smaller).
    static constexpr int kChosenPixelSize = 20;

    explicit PickerWheel(QWidget *parent = nullptr);
    ~PickerWheel() override;

    void setItems(const QStringList &titles);
    int count() const { return int(m_titles.size()); }
    QString itemText(int row) const { return m_titles.value(row); }
    /// The row in the band (-1 while the wheel is empty).
    int currentRow() const { return m_current; }
    /// Turns the wheel to @p row (held inside the rows, or counted round a cyclic wheel);
    /// currentRowChanged() follows a change.
    void setCurrentRow(int row);
    bool isCyclic() const { return m_cyclic; }
    void setCyclic(bool cyclic);
    /// Where the wheel stands, in rows from the first (fractional while it is being turned).
    qreal position() const { return m_position; }

Q_SIGNALS:
    void currentRowChanged(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    /// The row whose place is at @p y (may be out of range).
    int rowAt(qreal y) const;
    /// The row shown at place @p row: the same, or counted round a cyclic wheel.
    int shownRow(int row) const;

    QStringList m_titles;
    int m_current = -1;
    qreal m_position = 0;
    qreal m_pressY = 0;
    qreal m_pressPosition = 0;
    bool m_pressed = false;
    bool m_dragged = false;
    bool m_cyclic = false;
};
