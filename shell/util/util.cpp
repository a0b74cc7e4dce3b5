#include "util.h"

#include "shell/app/appdelegate.h"
#include "shell/app/devicenametable.h"
#include "shell/foundation/stringextensions.h"
#include "shell/services/pushsettings.h"

#include "platform/clock.h"
#include "platform/device.h"
#include "platform/settings.h"
#include "platform/ui/drawntext.h"
#include "platform/ui/laidouttext.h"
#include "platform/ui/outsidetext.h"

#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QTextOption>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

QFont systemFontOfSize(int fontSize)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(std::max(1, fontSize));
    return font;
}

qreal measuredWidth(const QString &text, int fontSize, qreal width)
{
    // What a label shows of an outside text is cut the same way, and its emoji are
    // drawn in the colour face, wider than the Latin face's outlines. Lines break at
    // word boundaries only: a longer word is measured whole.
    return DrawnText::layout(OutsideText::shortenedBody(text), systemFontOfSize(fontSize), width, QTextOption::WordWrap)
        .width;
}

// Laid out as the text views lay out their text: lines break at word boundaries, and
// inside a word (a web address) that is wider than a line; emoji in the colour face the
// labels draw them in, as tall as it makes a line. One layout, and none of the lines below
// @p cap: a long text costs what the row shows of it.
qreal wrappedHeight(const QString &text, int fontSize, qreal width, qreal cap)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    LaidOutText::Spacing spacing;
    spacing.stopAt = cap;
    return std::min(LaidOutText(text, systemFontOfSize(fontSize), width, option, spacing).size().height(), cap);
}

} // namespace

QString Util::MD5String(const QString &text)
{
    return ::MD5String(text);
}

QString Util::getCurrentDate()
{
    const Clock *clock = Clock::current();
    return clock->now().toTimeZone(clock->timeZone()).toString(QStringLiteral("yyyy-MM-dd"));
}

QDateTime Util::transfromNowDate(const QDateTime &moment)
{
    const int offset = Clock::current()->timeZone().offsetFromUtc(moment);
    return moment.toUTC().addSecs(offset);
}

QDateTime Util::getNowDate()
{
    return transfromNowDate(Clock::current()->now());
}

qreal Util::getHeightWithText(const QString &text, int fontSize, qreal width)
{
    // Measured as a row shows an outside text, cut: laying out one letter carrying
    // hundreds of thousands of marks stopped the app for good, whoever passed it. A text
    // the cut leaves alone (any honest one) measures as before.
    const QString shown = OutsideText::shortenedBody(text);
    // An empty text takes no line at all.
    if (shown.isEmpty())
        return 0;
    return wrappedHeight(shown, fontSize, width, 1000);
}

qreal Util::estimatedHeightWithText(const QString &text, int fontSize, qreal width)
{
    // Only as much of the text as a row shows, and never a layout: one line of Han text
    // per size, laid out once.
    const qsizetype length = std::min(text.size(), OutsideText::kMaxBodyLength);
    if (length == 0)
        return 0;
    static QHash<int, qreal> lineHeights;
    auto line = lineHeights.constFind(fontSize);
    if (line == lineHeights.cend())
        line = lineHeights.insert(fontSize, wrappedHeight(QStringLiteral("国"), fontSize, 1000, 1000));
    const QStringView shown(text.constData(), length);
    const qsizetype breaks = shown.count(QLatin1Char('\n'));
    // An average character is some 0.8 of the size wide (Han characters 1, Latin ones about half).
    const qreal perLine = std::max<qreal>(1, width / (0.8 * std::max(1, fontSize)));
    const qreal lines = qreal(breaks + 1) + std::floor(qreal(length - breaks) / perLine);
    return std::min<qreal>(lines * line.value(), 1000);
}

qreal Util::getWidthWithText(const QString &text, int fontSize, qreal height)
{
    Q_UNUSED(height)
    return std::min<qreal>(measuredWidth(text, fontSize, 320), 320);
}

QImage Util::fixOrientation(const QImage &image, QImageIOHandler::Transformations orientation)
{
    if (orientation == QImageIOHandler::TransformationNone || image.isNull())
        return image;
    // Mirror and flip first, then the quarter turn clockwise: the order the
    // transformations are defined in (Rotate270 = Mirror | Flip | Rotate90).
    QImage upright = image.mirrored(orientation.testFlag(QImageIOHandler::TransformationMirror),
                                    orientation.testFlag(QImageIOHandler::TransformationFlip));
    if (orientation.testFlag(QImageIOHandler::TransformationRotate90))
        upright = upright.transformed(QTransform().rotate(90));
    return upright;
}

QImage Util::cutImage(const QImage &image, const QSizeF &size)
{
    const qreal w = image.width();
    const qreal h = image.height();
    if (image.isNull() || size.isEmpty())
        return image;
    const qreal a = size.width();
    const qreal b = size.height();
    QRectF part;
    if (w / h < a / b) {
        const qreal height = b * w / a;
        part = QRectF(0, std::abs(h - height) / 2, w, height);
    } else {
        const qreal width = a * h / b;
        part = QRectF(std::abs(w - width) / 2, 0, width, h);
    }
    return image.copy(part.toRect());
}

QColor Util::RGBStringToColor(const QString &text)
{
    const QColor black(Qt::black);
    QString s = text.trimmed().toUpper();
    if (s.size() < 6)
        return black;
    if (s.startsWith(QLatin1String("0X")))
        s.remove(0, 2);
    if (s.startsWith(QLatin1Char('#')))
        s.remove(0, 1);
    if (s.size() != 6)
        return black;
    int rgb[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        rgb[i] = s.mid(i * 2, 2).toInt(&ok, 16);
        // A pair with a sign or a non-hex digit is not a colour.
        if (!ok || !s.at(i * 2).isLetterOrNumber() || !s.at(i * 2 + 1).isLetterOrNumber())
            return black;
    }
    return QColor(rgb[0], rgb[1], rgb[2]);
}

QStringList Util::changeUIColorToRGB(const QColor &color)
{
    // The small epsilon keeps a component like 32/255 from truncating to 31.
    const auto scaled = [](float component) { return QString::number(int(component * 255.0 + 1e-6)); };
    const QColor rgb = color.toRgb();
    return {scaled(rgb.redF()), scaled(rgb.greenF()), scaled(rgb.blueF())};
}

QColor Util::getStatusColor()
{
    return QColor(32, 193, 215);
}

QString Util::devicePlatform()
{
    return marketingName(Device::hardwareModel());
}

bool Util::isOpenRemoteNotification()
{
    return !AppDelegate::instance().deviceToken().isEmpty();
}

void Util::initRemoteNotificationUserdefault()
{
    // One write of the file for the four: each sync rewrites and flushes it whole.
    Settings &settings = Settings::standard();
    settings.setString(PushSettings::quietEndKey(), QStringLiteral("00:00"));
    settings.setString(PushSettings::quietBeginKey(), QStringLiteral("00:00"));
    settings.setBool(PushSettings::commentSwitchKey(), true);
    settings.setBool(PushSettings::systemSwitchKey(), true);
    settings.sync();
}

void Util::lanchInitOnceUserDefalut()
{
    Settings &settings = Settings::standard();
    if (settings.boolValue(QStringLiteral("lauchOnceSwich")))
        return;
    // The switch goes to the file in the same write as the defaults it stands for.
    settings.setBool(QStringLiteral("lauchOnceSwich"), true);
    initRemoteNotificationUserdefault();
}
