#pragma once

#include "platform/ui/shownlabel.h"

#include <QSize>
#include <QString>

#include <cmath>
#include <functional>

class QFont;
class QImage;
class QPixmap;
class QLabel;
class QPushButton;
class QWidget;
class ViewController;

/// What the community screens share: the screen class, picture addresses, the
/// reachability check, the "+1" picture and the tab roots' pending-upload check.
namespace CommunityUi {

/// The placeholder of every avatar, and of every post photo.
inline constexpr const char *kAvatarPlaceholder = "person_photo_default_icon.png";
inline constexpr const char *kPhotoPlaceholder = "community_fresh_default.png";

/// The main screen's logical size: the key window's, or the configured one.
QSize mainScreenSize();
/// A main screen more than 568 points high.
bool isLargeScreen();
/// The system font of @p size (the size the text measure uses).
QFont systemFont(int size);
/// A label of plain text (outside texts are never rich text) named @p name.
ShownLabel *plainLabel(QWidget *parent, const char *name, int fontSize, const char *color);

/// A picture drawn as a circle @p side across (avatars).
QPixmap circle(const QImage &image, int side);
/// The image loader's rendering of an avatar as such a circle.
std::function<QPixmap(const QImage &)> circle(int side);
/// An avatar view's placeholder, as a circle @p side across.
QPixmap avatarPlaceholder(int side);

/// The title bar across the top of a community screen, below the status strip, with
/// @p title centred; the caller adds its buttons (barButton()).
QWidget *titleBar(QWidget *screen, const QString &title);
/// A flat button of @p text on a title bar.
QPushButton *barButton(QWidget *bar, const char *name, const QString &text, const char *color = "ffffff");
/// The look of a post's and a ranking row's 赞: grey text on nothing, red while selected
/// (checked), never a desktop button's box; @p fontSize 0 leaves the button's font.
void setLikeLook(QPushButton *button, int fontSize = 0);

/// A record's row height, measured by @p measure once per screen size and kept in the
/// record, rounded up for the table.
template<typename Record, typename Measure>
int keptHeight(Record &record, Measure measure)
{
    const QSize screen = mainScreenSize();
    if (record.heightMeasuredFor != screen) {
        record.height = measure(record);
        record.heightMeasuredFor = screen;
    }
    return int(std::ceil(record.height));
}

/// The record's kept height when it was measured for this screen size, else @p guess's
/// (which lays nothing out), rounded up: what a row stands on until it comes near sight.
template<typename Record, typename Guess>
int estimatedHeight(const Record &record, Guess guess)
{
    return int(std::ceil(record.heightMeasuredFor == mainScreenSize() ? record.height : guess(record)));
}

/// The address of a post's photo for the photo viewer: made absolute with the image
/// base, then "x2" before the first ".jpg", the first ".png" and the first ".jpeg".
QString largePhotoPath(const QString &photoUrl);

/// @p text cut to at most @p limit UTF-16 units, never splitting a character of two units.
QString cutToLength(const QString &text, qsizetype limit);

/// Whether the internet is reachable (the offline first page, the detail's bottom bar).
bool isReachable();

/// Shows the "+1" picture @p view and hides it again one second later.
void showPlusOne(QWidget *view);

/// The tab roots' check on appearing: when the day map's text differs from the text
/// last uploaded, the walking home screen uploads.
void checkPendingUpload(ViewController *from);

/// Hides or shows the main tab bar.
void setMainTabBarHidden(bool hidden);

/// Pushes @p screen on @p from's navigation controller (animated); deletes it when there is none.
void push(ViewController *from, ViewController *screen);

/// The signed-in member's id, 0 when none.
int memberId();

} // namespace CommunityUi
