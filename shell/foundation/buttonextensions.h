#pragma once

#include <QMarginsF>

#include <optional>

class QAbstractButton;

// Placement of a button's image beside its title, as edge insets a button that
// draws its image and title separately applies (QMarginsF: left, top, right, bottom).

struct ButtonEdgeInsets {
    QMarginsF image;
    /// Nothing when the title keeps its insets.
    std::optional<QMarginsF> title;
};

/// The image to the right of the title, @p spacing apart; the title stays.
ButtonEdgeInsets titleImageAlignCenterWithSpacing(const QAbstractButton &button, qreal spacing);
/// The image at the right end, the title to its left with @p spacing between.
ButtonEdgeInsets titleImageAlignRightWithSpacing(const QAbstractButton &button, qreal spacing);
