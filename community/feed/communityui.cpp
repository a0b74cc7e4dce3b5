/*
 * Supplies the community screens with shared measures, styled widgets, picture helpers and small
 * actions on the app's navigation, tabs and upload. The functions hold no state of their own:
 * sizes come from the main window, the member and the last uploaded text from the app delegate.
 * Layout code depends on mainScreenSize() and isLargeScreen(), so text sizes and row heights
 * follow the screen and not the widget being laid out. The actions tolerate a missing tab bar,
 * navigation controller or walking screen and then do without it.
 */
#include "communityui.h"

#include "home/walking/walkingviewcontroller.h"
#include "platform/web/reachability.h"
#include "platform/timer.h"
#include "platform/ui/imageloader.h"
#include "platform/ui/images.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/tabbarcontroller.h"
#include "platform/ui/window.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"
#include "shell/tabbar/gwtabbarcontroller.h"
#include "steps/device/utildevice.h"
#include "platform/ui/shownlabel.h"

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

using namespace std::chrono_literals;

namespace CommunityUi {

namespace {

// Changes the text in place at the first match only, and leaves it alone when the suffix does not
// occur.
void insertBefore(QString &text, QLatin1StringView suffix)
{
    const qsizetype at = text.indexOf(suffix);
    if (at >= 0)
        text.insert(at, QLatin1StringView("x2"));
}

} // namespace

QSize mainScreenSize()
{
    return Window::mainScreenSize();
}

bool isLargeScreen()
{
    // A screen exactly 568 high still counts as small.
    return mainScreenSize().height() > 568;
}

QFont systemFont(int size)
{
    QFont font = QGuiApplication::font();
    // A pixel size keeps the text independent of the display's dots per inch, in step with layouts
    // that are given in pixels.
    font.setPixelSize(size);
    return font;
}

ShownLabel *plainLabel(QWidget *parent, const char *name, int fontSize, const char *color)
{
    auto *label = new ShownLabel(parent);
    label->setObjectName(QLatin1StringView(name));
    label->setTextFormat(Qt::PlainText);
    label->setFont(systemFont(fontSize));
    // The colour is passed as hex digits without the leading #, which is added here.
    label->setStyleSheet(QStringLiteral("color: #%1; background: transparent;").arg(QLatin1StringView(color)));
    return label;
}

QPixmap circle(const QImage &image, int side)
{
    QPixmap out(side, side);
    // A new pixmap has undefined contents, and the corners outside the clip are never painted, so
    // they must be cleared first.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addEllipse(QRectF(0, 0, side, side));
    painter.setClipPath(path);
    // The image is stretched to the square, so one that is not square loses its proportions.
    painter.drawImage(QRect(0, 0, side, side), image);
    return out;
}

std::function<QPixmap(const QImage &)> circle(int side)
{
    // The side is captured by value because the returned function outlives this call.
    return [side](const QImage &image) { return circle(image, side); };
}

QPixmap avatarPlaceholder(int side)
{
    return circle(Images::named(QLatin1StringView(kAvatarPlaceholder), QSize(side, side)).toImage(), side);
}

QWidget *titleBar(QWidget *screen, const QString &title)
{
    const int w = mainScreenSize().width();
    auto *bar = new QWidget(screen);
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#titleBar { background: #20c1d7; }"));
    bar->setGeometry(0, 20, w, 44);
    QLabel *label = plainLabel(bar, "titleLabel", 17, "ffffff");
    label->setText(title);
    label->setAlignment(Qt::AlignCenter);
    // 70 stays free on each side for buttons: on a 375 wide screen the title gets 235.
    label->setGeometry(70, 0, w - 140, 44);
    return bar;
}

QPushButton *barButton(QWidget *bar, const char *name, const QString &text, const char *color)
{
    auto *button = new QPushButton(text, bar);
    button->setObjectName(QLatin1StringView(name));
    button->setFlat(true);
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; color: #%1; font-size: 15px; }").arg(QLatin1StringView(color)));
    return button;
}

// The red look depends on the checked state, which a QPushButton takes on only after it has been
// made checkable; that is left to the caller.
void setLikeLook(QPushButton *button, int fontSize)
{
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    const QString size = fontSize > 0 ? QStringLiteral(" font-size: %1px;").arg(fontSize) : QString();
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; color: #7a7e83; background: transparent;%1 }"
                                         "QPushButton:checked { color: #e9595f; }")
                              .arg(size));
}

QString largePhotoPath(const QString &photoUrl)
{
    // The address is completed first, so the searches below run over the whole of it and not just
    // the file name.
    QString path = ImageLoader::imageAddress(photoUrl);
    insertBefore(path, QLatin1StringView(".jpg"));
    insertBefore(path, QLatin1StringView(".png"));
    // ".jpeg" does not contain ".jpg", so "a.jpeg" is changed only here and becomes "ax2.jpeg". An
    // address containing two of the suffixes gets "x2" at both.
    insertBefore(path, QLatin1StringView(".jpeg"));
    return path;
}

QString cutToLength(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype n = limit;
    // With a limit of 140, a high surrogate at index 139 would lose its second half, so the result
    // is cut to 139 units. The test of n guards a limit of 0, where there is no unit to look at.
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

bool isReachable()
{
    return Reachability::instance().isReachable();
}

void showPlusOne(QWidget *view)
{
    if (!view)
        return;
    view->show();
    // Raised so that sibling views do not cover it.
    view->raise();
    // The picture's own view is hidden, whatever row it shows by then.
    Timer::singleShot(1s, view, [view] { view->hide(); });
}

void checkPendingUpload(ViewController *from)
{
    const QString upData = AppDelegate::instance().upDataString();
    // A null text means that there is nothing to compare with, so the upload goes ahead; an empty
    // but non-null text is compared like any other.
    if (!upData.isNull() && UtilDevice::sharedUtilDevice().getPedometerDataForServer() == upData)
        return;
    // The walking home screen: the first screen of the first tab.
    WalkingViewController *walking = AppDelegate::instance().walkingViewController();
    // Used only when the app delegate knows no walking screen. Each step may come up empty, and
    // then nothing is uploaded.
    if (!walking && from->tabBarController() && !from->tabBarController()->viewControllers().isEmpty()) {
        auto *nav = qobject_cast<NavigationController *>(from->tabBarController()->viewControllers().first());
        if (nav && !nav->viewControllers().isEmpty())
            walking = qobject_cast<WalkingViewController *>(nav->viewControllers().first());
    }
    if (walking)
        walking->uploadAction();
}

void setMainTabBarHidden(bool hidden)
{
    // Without a main tab bar the call does nothing.
    if (GWTabBarController *tabs = GWTabBarController::mainTabBarController())
        tabs->setTabBarHidden(hidden);
}

void push(ViewController *from, ViewController *screen)
{
    // The screen is handed over here and may be deleted at once, so callers must set it up before
    // the call and not touch it afterwards.
    if (NavigationController *nav = from->navigationController())
        nav->pushViewController(screen, true);
    else
        delete screen;
}

int memberId()
{
    // Fetched once, so the null check and the read of the id concern the same member.
    const auto member = AppDelegate::instance().userInfo();
    return member ? member->userId() : 0;
}

} // namespace CommunityUi
