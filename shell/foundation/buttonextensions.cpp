/*
 * Computes insets from the button's current font, text and icon and applies nothing, so they must
 * be asked for again when one of these changes.
 */
#include "buttonextensions.h"

#include <QAbstractButton>
#include <QFontMetricsF>

namespace {

qreal titleWidth(const QAbstractButton &button)
{
    return QFontMetricsF(button.font()).horizontalAdvance(button.text());
}

} // namespace

ButtonEdgeInsets titleImageAlignCenterWithSpacing(const QAbstractButton &button, qreal spacing)
{
    const qreal w = titleWidth(button);
    // Opposite margins move the image without resizing it: a title 40 wide with spacing 5 gives 45
    // and -45.
    return {QMarginsF(spacing + w, 0, -(spacing + w), 0), std::nullopt};
}

ButtonEdgeInsets titleImageAlignRightWithSpacing(const QAbstractButton &button, qreal spacing)
{
    const qreal w = titleWidth(button);
    const qreal b = button.icon().isNull() ? 0 : button.icon().actualSize(button.iconSize()).width();
    return {QMarginsF(0, 0, 13 - w, 0), QMarginsF(0, 0, spacing + b + 13, 0)};
}
