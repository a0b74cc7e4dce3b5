/*
 * Lays out one fixed 44-point picker row; its owner fills in the icon and name through the
 * accessors.
 */
#include "fqpickercell.h"
#include "platform/ui/shownlabel.h"

#include <QLabel>

FQPickerCell::FQPickerCell(QWidget *parent)
    : QWidget(parent)
    , m_iconView(new ShownLabel(this))
    , m_nameLabel(new ShownLabel(this))
{
    setObjectName(reuseIdentifier());
    m_iconView->setObjectName(QStringLiteral("iconView"));
    m_nameLabel->setObjectName(QStringLiteral("nameLabel"));
    // Names are shown literally; QLabel's automatic format could take one for rich text.
    m_nameLabel->setTextFormat(Qt::PlainText);
    m_iconView->setGeometry(8, 10, 24, 24);
    m_iconView->setScaledContents(true);
    m_nameLabel->setGeometry(40, 0, 80, 44);
    setFixedHeight(44);
}

FQPickerCell::~FQPickerCell() = default;
