/*
 * Builds the About page and keeps its update offer in step with a record held in the standard
 * settings. On load the page first shows what the stored record says, then asks the service for a
 * fresh one; an accepted reply overwrites the record and runs the same display step again. The
 * settings entry is therefore the one link between the request, the version line, the offer button
 * and the upgrade alert. The contact rows hand over to the system service for mail, calls and
 * links, while the feedback and privacy pages open as screens of their own.
 */
#include "aboutviewcontroller.h"

#include "me/feedback/feedbackviewcontroller.h"
#include "me/help/helpsettings.h"
#include "me/points/pointsui.h"
#include "platform/config.h"
#include "platform/settings.h"
#include "platform/ui/alertview.h"
#include "platform/ui/autoresizing.h"
#include "platform/ui/images.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"
#include "shell/account/accountwidgets.h"
#include "shell/client/apiclient.h"
#include "shell/client/nullreplace.h"
#include "shell/foundation/bundleextensions.h"
#include "shell/kit/actionsheet.h"
#include "shell/services/fqsystemservice.h"
#include "shell/ui/html5showviewcontroller.h"
#include "platform/ui/shownlabel.h"

#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// The values are positions in the title list that contactAction gives the sheet, so the two must
// be reordered together.
enum ContactButton { Feedback = 0, Mail = 1, Hotline = 2 };

// Makes one full-width white row. The bottom border is the divider between rows, so callers can
// stack frames without gaps.
QPushButton *plainButton(QWidget *parent, const char *name, const QString &title, const QRect &frame)
{
    auto *button = new QPushButton(title, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(frame);
    button->setFlat(true);
    button->setStyleSheet(u"QPushButton { background: white; color: #333333; font-size: 15px; border: none;"
                          " border-bottom: 1px solid #eeeeee; text-align: left; padding-left: 15px; }"
                          "QPushButton:pressed { background: #e5e5e5; }"_s);
    Autoresizing::stretch(button);
    return button;
}

} // namespace

AboutViewController::AboutViewController(QWidget *parent)
    : FQBaseViewController(parent)
{
    setObjectName(u"AboutViewController"_s);
    setHidesBottomBarWhenPushed(true);
}

AboutViewController::~AboutViewController() = default;

// Walks both texts in parallel and returns at the first difference. For "1.10" against "1.9" the
// leading "1." matches, then the run "10" is longer than "9", so the result is 1 although '1'
// sorts before '9'. "1.02" and "1.2" compare equal.
int AboutViewController::compareNumeric(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            // Digit runs by value: leading zeros do not count, a longer run is larger.
            while (i < a.size() && a[i] == u'0')
                ++i;
            while (j < b.size() && b[j] == u'0')
                ++j;
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && a[endA].isDigit())
                ++endA;
            while (endB < b.size() && b[endB].isDigit())
                ++endB;
            // With leading zeros gone, a longer run is the larger number, so no conversion to an
            // integer is needed and long runs cannot overflow. A run of only zeros has length 0
            // here and sorts below any other value.
            if (endA - i != endB - j)
                return endA - i < endB - j ? -1 : 1;
            for (; i < endA; ++i, ++j)
                if (a[i] != b[j])
                    return a[i] < b[j] ? -1 : 1;
            // Both indexes now stand behind their runs. Each run had at least one digit, so the
            // loop always advances.
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    // One text is used up and all before it matched, so the one with characters left is larger:
    // "1.0" ranks above "1".
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

void AboutViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    // A QWidget subclass paints its style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    // The class selector keeps the grey off the child widgets.
    setStyleSheet(u"AboutViewController { background: #f2f2f2; }"_s);
    QPushButton *back = AccountWidgets::header(this, u"关于我们"_s);
    auto *logo = new ShownLabel(this);
    logo->setObjectName(u"logoView"_s);
    logo->setGeometry(148, 90, 80, 80);
    logo->setScaledContents(true);
    logo->setPixmap(Images::named(u"me_about_logo.png"_s, QSize(80, 80)));
    Autoresizing::centre(logo);
    m_versionLabelNew = PointsUi::label(this, "versionLabelNew", u"font-size: 17px; color: #333333;"_s);
    m_versionLabelNew->setGeometry(0, 180, 375, 24);
    m_versionLabel = PointsUi::label(this, "versionLabel", u"font-size: 13px; color: #9a9a9a;"_s);
    m_versionLabel->setGeometry(0, 206, 375, 20);
    for (QLabel *label : std::initializer_list<QLabel *>{m_versionLabelNew, m_versionLabel}) {
        label->setAlignment(Qt::AlignCenter);
        Autoresizing::stretch(label);
    }
    m_versionButton = new QPushButton(u"发现新版本"_s, this);
    m_versionButton->setObjectName(u"versionButton"_s);
    m_versionButton->setGeometry(127, 232, 120, 28);
    m_versionButton->setStyleSheet(u"QPushButton { background: #20c1d7; color: white; font-size: 13px; border: none;"
                                   " border-radius: 14px; }"_s);
    Autoresizing::centre(m_versionButton);
    m_versionButton->hide();
    // The three rows adjoin: each is 44 high, so they start at 290, 334 and 378.
    QPushButton *contact = plainButton(this, "contactButton", u"联系我们"_s, QRect(0, 290, 375, 44));
    QPushButton *hotline = plainButton(this, "hotlineButton", u"客服热线  %1"_s.arg(HelpSettings::hotline()),
                                       QRect(0, 334, 375, 44));
    QPushButton *privacy = plainButton(this, "protocolButton", u"用户隐私协议"_s, QRect(0, 378, 375, 44));

    connect(back, &QPushButton::clicked, this, &FQBaseViewController::backAction);
    connect(m_versionButton, &QPushButton::clicked, this, &AboutViewController::newVersionInfo);
    connect(contact, &QPushButton::clicked, this, &AboutViewController::contactAction);
    connect(hotline, &QPushButton::clicked, this, &AboutViewController::contactUs);
    connect(privacy, &QPushButton::clicked, this, &AboutViewController::checkUserProtocol);

    // Needs the labels and the button created above. The stored record is shown before the request
    // goes out, so the page has its last known state even if no reply comes.
    checkNewVersion();
    loadLastestVersion();
    m_versionLabelNew->setText(u"Tessaly v"_s + appVersion());
}

void AboutViewController::viewWillAppear(bool animated)
{
    FQBaseViewController::viewWillAppear(animated);
    PointsUi::setMainTabBarHidden(true);
}

// Yields an empty map when nothing is stored, and its fields then read as empty strings.
QVariantMap AboutViewController::storedRecord()
{
    return Settings::standard().value(recordKey()).toMap();
}

// Runs on load and again after each accepted reply. Without a stored record it returns early,
// leaving the build line empty and the button hidden.
void AboutViewController::checkNewVersion()
{
    if (!Settings::standard().contains(recordKey()))
        return;
    const QVariantMap record = storedRecord();
    m_versionLabel->setText(u"当前版本：%1"_s.arg(appBuild()));
    // The offer needs a strictly older build: "1.9" against a recorded "1.10" gives -1 and shows
    // the button, equal versions hide it. A record without this field compares as empty text and
    // offers nothing. The key must keep this spelling, since the reply's object is stored
    // unchanged.
    m_versionButton->setVisible(compareNumeric(appBuild(), record.value(u"lastest_version"_s).toString()) < 0);
}

void AboutViewController::newVersionInfo()
{
    const QVariantMap record = storedRecord();
    // The address is copied into the handler, so a reply that replaces the record while the alert
    // is open does not change where the upgrade leads.
    auto *alert = new AlertView(u"发现新版本%1"_s.arg(record.value(u"lastest_version"_s).toString()),
                                record.value(u"release_notes"_s).toString(), u"取消"_s, {u"升级"_s},
                                [url = record.value(u"update_url"_s).toString()](AlertView *, int index) {
                                    // Index 0 is the cancel button; any other opens the address.
                                    if (index != 0)
                                        FQSystemService::sharedService().openURL(url);
                                });
    alert->setObjectName(u"versionAlert"_s);
    alert->setTag(1);
    alert->setMessageAlignment(Qt::AlignLeft);
    // An alert that could not be shown is still owned here and has to be deleted.
    if (!alert->showOn())
        delete alert;
}

void AboutViewController::contactAction()
{
    const QString hotline = HelpSettings::hotline();
    // The sheet may be hosted by the window rather than this screen, so its handler can run after
    // the screen is gone; the guarded pointer then reads null and feedback is skipped. Mail and
    // hotline do not need the screen.
    QPointer<AboutViewController> self(this);
    QWidget *host = Window::keyWindow() ? static_cast<QWidget *>(Window::keyWindow()) : this;
    ActionSheet *sheet = ActionSheet::show(u"联系我们"_s, u"取消"_s, {u"意见反馈"_s, u"发送邮件"_s, hotline}, host,
                                           [self, hotline](int index) {
                                               switch (index) {
                                               case Feedback:
                                                   if (self && self->navigationController())
                                                       self->navigationController()->pushViewController(
                                                           new FeedBackViewController, true);
                                                   break;
                                               case Mail:
                                                   FQSystemService::sharedService().sendEmailTo(
                                                       {HelpSettings::supportMail()}, u"Tessaly产品和运营问题意见反馈"_s,
                                                       u"Tessaly客服人员，你们好：\n"_s);
                                                   break;
                                               case Hotline:
                                                   FQSystemService::sharedService().callTelephone(hotline);
                                                   break;
                                               default:
                                                   break;
                                               }
                                           });
    sheet->setObjectName(u"contactSheet"_s);
}

void AboutViewController::contactUs()
{
    FQSystemService::sharedService().callTelephone(HelpSettings::hotline());
}

void AboutViewController::checkUserProtocol()
{
    auto *page = new Html5ShowViewController;
    page->setHtmlTitle(u"用户隐私协议"_s);
    page->setHtmlUrl(Config::instance().webHost() + u"/service.html"_s);
    // The page is created without a parent, so it is freed here when it cannot be presented.
    if (!presentViewController(page, true))
        delete page;
}

void AboutViewController::loadLastestVersion()
{
    APIClient::sharedClient()->requestPath(
        HelpSettings::versionRecordAddress(), {{u"device_type"_s, u"iOS"_s}},
        [this](const ReplyValue &reply) {
            // Read by its own rule: "rule" 1 means a record is present, not a lost login.
            const ReplyValue info = objectForKeyNotNull(reply, "info"_L1);
            // Any other rule, or an info that is not an object, leaves the stored record and the
            // display as they were.
            if (intForKey(reply, "rule"_L1) != 1 || !info.isObject())
                return;
            Settings &settings = Settings::standard();
            // Replaces the whole record instead of merging fields. It has to precede
            // checkNewVersion, which reads the record back from the settings.
            settings.setValue(recordKey(), info.toJsonValue().toObject().toVariantMap());
            settings.sync();
            checkNewVersion();
        },
        [](const APIError &) {}, this);
}

#include "moc_aboutviewcontroller.cpp"
