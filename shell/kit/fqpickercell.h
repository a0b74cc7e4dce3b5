#pragma once

#include <QWidget>

class QLabel;

/// A row of the picker's left list: an icon and a name.
class FQPickerCell final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FQPickerCell)
public:
    explicit FQPickerCell(QWidget *parent = nullptr);
    ~FQPickerCell() override;

    QLabel *iconView() const { return m_iconView; }
    QLabel *nameLabel() const { return m_nameLabel; }

    static QString reuseIdentifier() { return QStringLiteral("FQPickerCell"); }

private:
    QLabel *m_iconView;
    QLabel *m_nameLabel;
};
