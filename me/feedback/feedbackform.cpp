#include "feedbackform.h"

#include "shell/kit/accountpatterns.h"

namespace FeedbackForm {

QString emptyTextNotice()
{
    return QStringLiteral("评论内容不能为空！");
}

QString validate(const QString &text, const QString &telephone, bool checkText)
{
    if (checkText && text.isEmpty())
        return emptyTextNotice();
    // Counted in UTF-16 units, as the member's phone counts them.
    if (checkText && text.size() > kMaxLength)
        return QStringLiteral("评论内容不能超出500字！");
    // The mobile number pattern of the account screens, on the whole text.
    if (!telephone.isEmpty() && !AccountPatterns::isPhone(telephone))
        return QStringLiteral("手机格式不对！");
    return {};
}

PhotoRow photoRow(int count, int width)
{
    PhotoRow row;
    const int gap = (width - 4 * kPhotoSide) / 5;
    const int step = gap + kPhotoSide;
    for (int i = 0; i < count; ++i) {
        row.photos.append(QRect(gap + step * i, kPhotoTop, kPhotoSide, kPhotoSide));
        row.deleteCentres.append(step * (i + 1));
    }
    if (count == 0)
        row.addButton = QRect(12, kPhotoTop, kPhotoSide, kPhotoSide);
    else if (count < kMaxPhotos)
        row.addButton = QRect(gap + step * count, kPhotoTop, kPhotoSide, kPhotoSide);
    return row;
}

} // namespace FeedbackForm
