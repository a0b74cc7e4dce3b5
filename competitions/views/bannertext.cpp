/*
 * Styles labels as white bold text with a black shadow and chooses between a one-label and a
 * two-label arrangement. show() decides by whether the subtitle is empty, sets the visibility of
 * its three labels and then fills only the visible ones through setTitle() and setSubtitle(),
 * which differ just in pixel size.
 */
#include "bannertext.h"

#include "platform/ui/shownlabel.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>

namespace {

void style(ShownLabel *label, const QString &text, int size)
{
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(size);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    // Built anew for every fill, as the label may have been given another before.
    auto *shadow = new QGraphicsDropShadowEffect(label);
    shadow->setColor(Qt::black);
    shadow->setOffset(0, 0);
    shadow->setBlurRadius(BannerText::kShadowBlur);
    // The label takes ownership and deletes the effect it had, so repeated fills don't pile up.
    label->setGraphicsEffect(shadow);
}

} // namespace

void BannerText::setTitle(ShownLabel *label, const QString &text)
{
    style(label, text, kTitleSize);
}

void BannerText::setSubtitle(ShownLabel *label, const QString &text)
{
    style(label, text, kSubtitleSize);
}

void BannerText::show(ShownLabel *nameLabel, ShownLabel *firstLine, ShownLabel *secondLine, const QString &name,
                      const QString &subtitle)
{
    const bool one = subtitle.isEmpty();
    // Hidden labels keep their old text, so visibility alone decides what is seen.
    nameLabel->setVisible(one);
    firstLine->setVisible(!one);
    secondLine->setVisible(!one);
    if (one) {
        setTitle(nameLabel, name);
    } else {
        setTitle(firstLine, name);
        setSubtitle(secondLine, subtitle);
    }
}
