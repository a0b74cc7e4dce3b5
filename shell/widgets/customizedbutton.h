#pragma once

#include "imagetitlebutton.h"

/// A button with its image above its title, 6 points apart, centred.
class CustomizedButton final : public ImageTitleButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomizedButton)
public:
    static constexpr int kGap = 6;
    using ImageTitleButton::ImageTitleButton;
    QRect imageRectForContentRect(const QRect &content) const override;
    QRect titleRectForContentRect(const QRect &content) const override;
};
