#pragma once

#include <QList>
#include <QRect>
#include <QString>

/// The rules of the feedback form, apart from its widgets.
namespace FeedbackForm {

constexpr int kMaxLength = 500;
constexpr int kMaxPhotos = 4;
constexpr int kPhotoSide = 70;
constexpr int kPhotoTop = 12;

/// The notice for a form with nothing to send.
QString emptyTextNotice();

/// The notice that refuses a text and number, or an empty text when they may be sent.
/// @p checkText is false once the text was accepted (only the photos are left to send).
QString validate(const QString &text, const QString &telephone, bool checkText);

/// The photo row for @p count photos on a screen @p width wide: the photos' frames, the
/// add button's frame (empty when it is hidden, at four photos) and the delete buttons'
/// horizontal centres (one per photo).
struct PhotoRow {
    QList<QRect> photos;
    QRect addButton;
    QList<int> deleteCentres;
};
PhotoRow photoRow(int count, int width);

} // namespace FeedbackForm
