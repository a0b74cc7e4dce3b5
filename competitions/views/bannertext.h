#pragma once

#include <QString>

class ShownLabel;

/// The white banner texts over a competition's logo, with a soft black shadow
/// (offset 0, blur 4) so they read on any picture. The card and the not-begun
/// page show a name alone or a name over a subtitle.
namespace BannerText {

inline constexpr int kTitleSize = 23;
inline constexpr int kSubtitleSize = 14;
inline constexpr qreal kShadowBlur = 4;

/// Gives @p label the title (bold 23) or subtitle (bold 14) style and @p text as plain text.
void setTitle(ShownLabel *label, const QString &text);
void setSubtitle(ShownLabel *label, const QString &text);

/// The one-line name, or the name over the subtitle when there is one.
void show(ShownLabel *nameLabel, ShownLabel *firstLine, ShownLabel *secondLine, const QString &name, const QString &subtitle);

} // namespace BannerText
