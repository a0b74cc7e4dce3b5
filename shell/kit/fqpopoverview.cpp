/*
 * Shows and hides a content view through a PopoverFade, whose callback leads back to
 * dismissModalView().
 */
#include "fqpopoverview.h"

#include "shell/kit/popoverfade.h"

FQPopoverView::FQPopoverView(QWidget *parent)
    : QWidget(parent)
    , m_fade(new PopoverFade(this, [this] { dismissModalView(); }))
{
}

FQPopoverView::~FQPopoverView() = default;

QPushButton *FQPopoverView::backgroundButton() const
{
    return m_fade->background();
}

void FQPopoverView::popoverFromView(QWidget *view)
{
    if (!view)
        return;
    const QRect bounds = view->rect();
    // In a 320 × 480 view the area is 0, 44, 320 × 436.
    m_fade->show(view, QRect(bounds.x(), 44, bounds.width(), bounds.height() - 44));
}

void FQPopoverView::dismissModalView()
{
    m_fade->fadeOut();
}

#include "moc_fqpopoverview.cpp"
