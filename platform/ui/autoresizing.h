#pragma once

#include <QFlags>
#include <QSize>

class QWidget;

/// How a view follows its parent's size, as the phone's views do with their resizing
/// masks: a screen is drawn for one screen size, and each view says which of its
/// margins or lengths takes up the difference on a smaller or larger screen.
namespace Autoresizing {

enum Flag {
    None = 0,
    FlexibleLeftMargin = 0x01,
    FlexibleWidth = 0x02,
    FlexibleRightMargin = 0x04,
    FlexibleTopMargin = 0x08,
    FlexibleHeight = 0x10,
    FlexibleBottomMargin = 0x20,
};
Q_DECLARE_FLAGS(Flags, Flag)

/// The size a screen is drawn for when its views are placed before it has a size of its own.
inline constexpr QSize kDesignSize{375, 667};

/// From now on @p view follows its parent's size by @p flags. The flexible parts of an axis
/// share the parent's change in that axis evenly; with none flexible the view keeps its
/// place from the top left. Views are placed in the parent's coordinates as they stand:
/// its size once it was given one, the design size before that.
void setMask(QWidget *view, Flags flags);

/// Keeps its distance to the parent's right edge.
inline void pinRight(QWidget *view) { setMask(view, FlexibleLeftMargin); }
/// Keeps both side margins: takes up the change in its width.
inline void stretch(QWidget *view) { setMask(view, FlexibleWidth); }
/// Stays centred across.
inline void centre(QWidget *view) { setMask(view, Flags(FlexibleLeftMargin) | FlexibleRightMargin); }

} // namespace Autoresizing

Q_DECLARE_OPERATORS_FOR_FLAGS(Autoresizing::Flags)
