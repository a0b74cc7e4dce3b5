#include "fqpopoverview.h"

#include "shell/kit/popoverfade.h"

#include <QPushButton>

FQPopoverView::FQPopoverView(QWidget *parent)
    : QWidget(parent)
{
}

FQPopoverView::~FQPopoverView()
{
    delete m_background.data();
}

void FQPopoverView::popoverFromView(QWidget *view)
{
    if (!view)
        return;
    ++m_fadeGeneration;
    if (!m_background)
        m_background = PopoverFade::makeBackground(view, [this] { dismissModalView(); });
    const QRect bounds = view->rect();
    PopoverFade::show(view, m_background, QRect(bounds.x(), 44, bounds.width(), bounds.height() - 44), this);
}

void FQPopoverView::dismissModalView()
{
    PopoverFade::fadeOut(this, m_background, &m_fadeGeneration);
}
