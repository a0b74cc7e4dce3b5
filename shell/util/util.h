#pragma once

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QImageIOHandler>
#include <QSizeF>
#include <QString>
#include <QStringList>

/// Small jobs the screens and services share: today's date text, the shifted now,
/// text measuring, picture orientation and cropping, colours from texts, the
/// device's name and the push-notification settings. Keeps no state of its own.
class Util
{
public:
    Util() = delete;

    /// The password digest (see MD5String in stringextensions.h).
    static QString MD5String(const QString &text);

    /// Today as "yyyy-MM-dd" in the device's time zone.
    static QString getCurrentDate();
    /// @p moment moved forward by the device zone's offset from UTC at that moment,
    /// so its UTC reading shows the local wall-clock time.
    static QDateTime transfromNowDate(const QDateTime &moment);
    /// transfromNowDate() of now.
    static QDateTime getNowDate();

    /// Height of @p text in the app font of @p fontSize, wrapped to @p width; at most 1000.
    /// The text is measured as rows show it, cut (OutsideText::shortenedBody()).
    static qreal getHeightWithText(const QString &text, int fontSize, qreal width);
    /// A guess at getHeightWithText() that lays nothing out: the text's own line breaks and
    /// the lines its length fills at an average advance, each as tall as a line of Han
    /// text; at most 1000. A row stands on it until it comes near sight (TableView).
    static qreal estimatedHeightWithText(const QString &text, int fontSize, qreal width);
    /// getHeightWithText() or estimatedHeightWithText(), for a row's height said once for both.
    using TextHeight = qreal (*)(const QString &text, int fontSize, qreal width);
    /// Width of @p text in the app font of @p fontSize within @p height; at most 320.
    static qreal getWidthWithText(const QString &text, int fontSize, qreal height);

    /// @p image redrawn upright, given the orientation it was read with (the
    /// transformations a reader reports for it); the same image when already upright.
    static QImage fixOrientation(const QImage &image, QImageIOHandler::Transformations orientation);
    /// The centred part of @p image with the aspect ratio of @p size, not scaled.
    static QImage cutImage(const QImage &image, const QSizeF &size);

    /// An opaque colour from "#RRGGBB", "0xRRGGBB" or "RRGGBB" (blanks around, any
    /// case); black for a text it cannot read.
    static QColor RGBStringToColor(const QString &text);
    /// Red, green and blue on the 0-255 scale, truncated, as decimal texts.
    static QStringList changeUIColorToRGB(const QColor &color);
    /// The app's accent colour, #20C1D7.
    static QColor getStatusColor();

    /// The device's marketing name from the device name table (the raw hardware
    /// model when it is not listed).
    static QString devicePlatform();
    /// True when the push token has arrived and is not the empty text.
    static bool isOpenRemoteNotification();
    /// Resets the push-notification settings (quiet hours 00:00 to 00:00, comment and
    /// system pushes on); the quiet-hours switch stays.
    static void initRemoteNotificationUserdefault();
    /// Writes the push-notification settings on the first launch only ("lauchOnceSwich").
    static void lanchInitOnceUserDefalut();
};
