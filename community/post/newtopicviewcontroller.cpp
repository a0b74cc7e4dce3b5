/*
 * Lets the member write a short post with an optional photo and sends it to the server. The text
 * view and the chosen image hold the draft; leaving, sending and the remaining-characters badge
 * all read from them. On sending, the text is trimmed and checked, the photo is turned into JPEG
 * data, and both go out as one multipart request. An accepted reply is turned into a feed entry
 * built from the sent text and the member's details, which the delegate receives before the screen
 * goes back. A refused or failed request leaves the draft in place for another try.
 */
#include "newtopicviewcontroller.h"

#include "community/feed/communityui.h"
#include "community/photo/photoshowviewcontroller.h"
#include "platform/clock.h"
#include "platform/kits/analyticskit.h"
#include "platform/ui/alertview.h"
#include "platform/ui/images.h"
#include "platform/ui/window.h"
#include "shell/app/appdelegate.h"
#include "shell/client/apiclient.h"
#include "shell/client/nullreplace.h"
#include "shell/kit/actionsheet.h"
#include "shell/kit/imagepicker.h"
#include "shell/models/userinfo.h"
#include "shell/widgets/fqplaceholdertextview.h"
#include "platform/ui/shownlabel.h"

#include <QBuffer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Encodes into memory: the buffer writes straight into the returned array.
QByteArray encodeJpeg(const QImage &pixels, int quality)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    pixels.save(&buffer, "JPEG", quality);
    return data;
}

// The badge's width by the number of characters it shows.
int badgeWidth(const QString &text)
{
    // Room is capped at four characters, which fits the lowest value the text limit allows, 140 -
    // 240 = -100. "7" gives 12, "10" gives 18 and "-100" gives 30.
    return 6 + 6 * int(std::min<qsizetype>(text.size(), 4));
}

} // namespace

NewTopicViewController::NewTopicViewController(QWidget *parent)
    : FQBaseViewController(parent)
{
    setObjectName(u"NewTopicViewController"_s);
    setHidesBottomBarWhenPushed(true);
}

NewTopicViewController::~NewTopicViewController() = default;

// The length must be at least 1024, or the whole-number division gives 0 and the next one has no
// finite result. 2097152 bytes give k = 2048, q = 0.5 and quality 50. The shortest length that
// jpegData() passes, 1049600, gives 1024 / 1025 and quality 99, so a second pass is always below
// 100.
int NewTopicViewController::recompressionQuality(qsizetype length)
{
    const float k = float(length / 1024);
    const float q = 1024.0f / k;
    return int(std::floor(q * 100.0f));
}

QByteArray NewTopicViewController::jpegData(const QImage &photo)
{
    if (photo.isNull())
        return {};
    // Only the pixels go out: a copy without the picture's text keys.
    const QImage converted = photo.convertToFormat(QImage::Format_RGB32);
    // The inner image only borrows the memory of the converted one; copy() gives the result pixels
    // of its own.
    const QImage pixels = QImage(converted.constBits(), converted.width(), converted.height(),
                                 converted.bytesPerLine(), converted.format()).copy();
    const QByteArray first = encodeJpeg(pixels, 100);
    if (first.size() <= kRecompressAbove)
        return first;
    // Encodes from the pixels again rather than from the first JPEG, so the losses of two passes
    // do not add up. There is no third pass, so the result is not guaranteed to be under the
    // threshold.
    return encodeJpeg(pixels, recompressionQuality(first.size()));
}

void NewTopicViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    buildViews();
}

// Creates every view once and connects the buttons. The object names are more than labels: the
// title label is found by its name here, and placeViews() finds the two photo buttons by theirs,
// so a renamed one must be changed in both places.
void NewTopicViewController::buildViews()
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"NewTopicViewController { background: #f2f2f2; }"_s);
    QWidget *titleBar = CommunityUi::titleBar(this, u"发布新鲜事"_s);
    m_titleLabel = titleBar->findChild<QLabel *>(u"titleLabel"_s);
    m_backBtn = CommunityUi::barButton(titleBar, "backBtn", u"取消"_s);
    m_postBtn = CommunityUi::barButton(titleBar, "postBtn", u"发布"_s);

    m_textView = new FQPlaceHolderTextView(this);
    m_textView->setObjectName(u"textView"_s);
    m_textView->setPlaceholder(u"请输入动态（不超过140字）"_s);
    m_textView->setPlaceholderColor(QColor::fromRgbF(0.8f, 0.8f, 0.8f));
    m_textView->setStyleSheet(u"QTextEdit { color: #333333; background: white; border: none; font-size: 15px; }"_s);
    // Pasted text loses its formatting, so what is shown matches the plain text that is counted
    // and sent.
    m_textView->setAcceptRichText(false);
    m_textCountLabel = CommunityUi::plainLabel(this, "textCountLabel", 11, "ffffff");
    m_textCountLabel->setAlignment(Qt::AlignCenter);
    m_textCountLabel->hide();

    // A dashed tile with the add-photo picture over its title.
    m_albumBtn = new QPushButton(u"添加照片"_s, this);
    m_albumBtn->setObjectName(u"openAlbumBtn"_s);
    m_albumBtn->setStyleSheet(u"QPushButton { background: white; color: #999999; font-size: 12px; padding-top: 36px;"
                              " border: 1px dashed #cccccc; border-radius: 4px; } QPushButton:pressed { background: #eeeeee; }"_s);
    auto *albumPicture = new ShownLabel(m_albumBtn);
    albumPicture->setObjectName(u"openAlbumPicture"_s);
    albumPicture->setPixmap(Images::named(u"add_photo.png"_s, QSize(36, 36)));
    albumPicture->setAlignment(Qt::AlignCenter);
    albumPicture->setStyleSheet(u"background: transparent; border: none;"_s);
    // The picture lies on top of the button, so it must let clicks through for the tile to react
    // over its whole area.
    albumPicture->setAttribute(Qt::WA_TransparentForMouseEvents);
    albumPicture->setGeometry(0, 12, 80, 36);
    m_photoView = new QWidget(this);
    m_photoView->setObjectName(u"photoView"_s);
    m_photoImageView = new ShownLabel(m_photoView);
    m_photoImageView->setObjectName(u"photoImageView"_s);
    m_photoImageView->setScaledContents(true);
    auto *enlarge = new QPushButton(m_photoView);
    enlarge->setObjectName(u"showPhotoDetailBtn"_s);
    enlarge->setFlat(true);
    enlarge->setStyleSheet(u"border: none; background: transparent;"_s);
    // Created after the enlarge button, so it is stacked above it and gets the clicks in the
    // corner where the two overlap.
    auto *remove = new QPushButton(u"×"_s, m_photoView);
    remove->setObjectName(u"deletePhotoBtn"_s);
    remove->setStyleSheet(u"QPushButton { background: rgba(0, 0, 0, 0.5); color: white; font-size: 16px; border: none;"
                          " border-radius: 11px; }"_s);
    m_photoView->hide();

    connect(m_backBtn, &QPushButton::clicked, this, &NewTopicViewController::dismiss);
    connect(m_postBtn, &QPushButton::clicked, this, &NewTopicViewController::postAction);
    connect(m_albumBtn, &QPushButton::clicked, this, &NewTopicViewController::openAlbumAction);
    connect(enlarge, &QPushButton::clicked, this, &NewTopicViewController::showPhotoDetailAction);
    connect(remove, &QPushButton::clicked, this, &NewTopicViewController::deletePhotoAction);
    connect(m_textView, &QTextEdit::textChanged, this, &NewTopicViewController::textChanged);
    // Earlier resize events found no views to place, so the first layout is done here.
    placeViews();
}

void NewTopicViewController::resizeEvent(QResizeEvent *event)
{
    FQBaseViewController::resizeEvent(event);
    placeViews();
}

void NewTopicViewController::placeViews()
{
    // A resize can arrive before the views are built. Checking one pointer is enough, since
    // buildViews() creates all of them before it calls this.
    if (!m_textView)
        return;
    const int w = width();
    m_backBtn->setGeometry(0, 0, 60, 44);
    m_postBtn->setGeometry(w - 60, 0, 60, 44);
    m_titleLabel->setGeometry(60, 0, w - 120, 44);
    m_textView->setGeometry(0, kTitleBarBottom, w, 150);
    m_albumBtn->setGeometry(12, kTitleBarBottom + 160, 80, 80);
    // Same place as the add-photo tile. The photo view was created later, so it covers the tile
    // while shown, and hiding it brings the tile back.
    m_photoView->setGeometry(12, kTitleBarBottom + 160, 80, 80);
    m_photoImageView->setGeometry(0, 0, 80, 80);
    m_photoView->findChild<QPushButton *>(u"showPhotoDetailBtn"_s)->setGeometry(0, 0, 80, 80);
    m_photoView->findChild<QPushButton *>(u"deletePhotoBtn"_s)->setGeometry(58, 0, 22, 22);
    // Keeps the width that textChanged() chose for the number and only moves the badge along with
    // the right edge.
    const QRect badge = m_textCountLabel->geometry();
    m_textCountLabel->setGeometry(w - 12 - badge.width(), kTitleBarBottom + 124, badge.width(), 16);
}

void NewTopicViewController::mousePressEvent(QMouseEvent *event)
{
    FQBaseViewController::mousePressEvent(event);
    endEditing();
}

void NewTopicViewController::viewWillAppear(bool animated)
{
    FQBaseViewController::viewWillAppear(animated);
    AnalyticsKit::instance().event(u"ID_GO_COME_MAIN_ADD"_s);
    CommunityUi::setMainTabBarHidden(true);
}

void NewTopicViewController::viewDidAppear(bool animated)
{
    FQBaseViewController::viewDidAppear(animated);
    // Waits until the screen has appeared, so the member can type straight away.
    m_textView->setFocus();
}

void NewTopicViewController::viewWillDisappear(bool animated)
{
    FQBaseViewController::viewWillDisappear(animated);
    CommunityUi::setMainTabBarHidden(false);
}

// Runs on every edit: first limits the text to kTextViewLimit, then updates the badge. The text
// may exceed kPostLimit here, so a long paste can be shortened by hand instead of being cut at
// 140.
void NewTopicViewController::textChanged()
{
    const QString text = m_textView->toPlainText();
    const QString cut = CommunityUi::cutToLength(text, kTextViewLimit);
    if (cut != text) {
        // The nested call finds nothing left to cut and updates the badge, so this outer call must
        // return: its text is out of date.
        m_textView->setText(cut); // signals again with the cut text
        return;
    }
    // Counts the untrimmed text in UTF-16 units, so blanks at the ends and both halves of an
    // emoji's surrogate pair count. 129 units leave 11 and hide the badge, 130 leave 10 and show
    // it, 140 leave 0 in the normal colour, and 145 give -5 in red.
    const int r = kPostLimit - int(text.size());
    const QString shown = QString::number(r);
    m_textCountLabel->setText(shown);
    m_textCountLabel->setVisible(r <= 10);
    m_textCountLabel->setStyleSheet(u"QLabel { color: white; border-radius: 6px; background: #%1; }"_s.arg(
        r < 0 ? u"e9595f"_s : u"20c1d7"_s));
    const int w = badgeWidth(shown);
    // The left edge is worked out from the new width, so the badge grows to the left and keeps its
    // 12 pixel margin on the right.
    m_textCountLabel->setGeometry(width() - 12 - w, kTitleBarBottom + 124, w, 16);
}

// Keeps the full image for sending and enlarging; the view only gets a scaled copy. The image is
// stored before the check for views, so it is part of the draft even if they are not built yet. A
// null image hides the photo view.
void NewTopicViewController::setPhoto(const QImage &photo)
{
    m_photoImageOrignal = photo;
    if (!m_photoView)
        return;
    m_photoView->setVisible(!photo.isNull());
    m_photoImageView->setPixmap(QPixmap::fromImage(photo.scaled(160, 160, Qt::KeepAspectRatioByExpanding)));
}

void NewTopicViewController::dismiss()
{
    // The text is not trimmed here, so a draft of nothing but blanks still asks before closing.
    if (m_photoImageOrignal.isNull() && m_textView->toPlainText().isEmpty()) {
        backAction();
        return;
    }
    // The answer comes later, when this screen may be gone; the guarded pointer turns it into a
    // no-op then. Index 0 is the cancel button and keeps the draft.
    QPointer<NewTopicViewController> self(this);
    auto *alert = new AlertView(QString(), u"退出此次编辑?"_s, u"取消"_s, {u"确定"_s}, [self](AlertView *, int index) {
        if (self && index != 0)
            self->backAction();
    });
    alert->setObjectName(u"leaveConfirmation"_s);
    alert->showOn();
}

void NewTopicViewController::openAlbumAction()
{
    endEditing();
    Window *window = Window::keyWindow();
    // The sheet is laid over the window's root controller when there is one, otherwise over this
    // screen. The casts give both branches the same type.
    QWidget *over = window && window->rootViewController() ? static_cast<QWidget *>(window->rootViewController())
                                                           : static_cast<QWidget *>(this);
    QPointer<NewTopicViewController> self(this);
    ActionSheet::show(u"上传照片"_s, u"取消"_s, {u"从相册选取"_s, u"拍照"_s}, over, [self](int index) {
        // Only the two listed choices go on: 0 opens the photo library and 1 the camera. A larger
        // index changes nothing.
        if (!self || index > 1)
            return;
        ImagePicker::Handlers handlers;
        handlers.allowsEditing = false;
        // The picker answers after this function has returned, so its handlers check the guarded
        // pointer again.
        handlers.picked = [self](const QImage &picked) {
            if (self)
                self->setPhoto(picked);
        };
        handlers.unreadable = [self] {
            if (self)
                self->showToast(u"无法读取该图片"_s);
        };
        ImagePicker::present(index == 0 ? ImagePicker::Source::PhotoLibrary : ImagePicker::Source::Camera, self,
                             std::move(handlers));
    });
}

// Clears the stored image as well as the preview, because dismiss(), postAction() and the viewer
// go by the stored one.
void NewTopicViewController::deletePhotoAction()
{
    m_photoImageView->clear();
    m_photoImageOrignal = QImage();
    m_photoView->hide();
}

void NewTopicViewController::showPhotoDetailAction()
{
    auto *viewer = new PhotoShowViewController;
    // Set before the push, because the viewer reads its picture when its view loads. With no
    // address set, it takes the picture from memory.
    viewer->setPhotoImage(m_photoImageOrignal);
    CommunityUi::push(this, viewer);
}

// Text or a photo alone is enough. The limit applies to the trimmed text, so 140 characters
// followed by blanks pass although the badge shows a negative number. Without a signed-in member
// it returns before the loading view appears, as nothing would take that view down again.
void NewTopicViewController::postAction()
{
    const QString text = m_textView->toPlainText().trimmed();
    endEditing();
    const QByteArray jpeg = jpegData(m_photoImageOrignal);
    if (text.isEmpty() && m_photoImageOrignal.isNull()) {
        showToast(u"请输入新鲜事内容或图片"_s);
        return;
    }
    if (text.size() > kPostLimit) {
        showToast(u"亲，内容太长了哦"_s);
        return;
    }
    const auto member = AppDelegate::instance().userInfo();
    if (!member || member->userId() == 0)
        return;
    showLoadingViewWithMessage(u"提交中..."_s);
    const QVariantMap fields{{u"func"_s, u"feed"_s},
                             {u"vcode"_s, member->vcode()},
                             {u"user_id"_s, QString::number(member->userId())},
                             {u"content"_s, text},
                             {u"params"_s, u""_s}};
    QList<HTTPClient::FilePart> files;
    // Without JPEG data the request carries no file part, only the fields.
    if (!jpeg.isEmpty())
        files << HTTPClient::FilePart{u"image"_s, u"avatar.jpg"_s, u"image/jpg"_s, jpeg};
    // Taken together with the text at the moment of sending, so the reply is handled with what was
    // sent, not with what the screen holds by then.
    const bool withPhoto = !m_photoImageOrignal.isNull();
    APIClient::sharedClient()->postMultipart(
        QString(), fields, files,
        [this, text, withPhoto](const ReplyValue &reply) { sendReplied(reply, text, withPhoto); },
        [this](const APIError &) {
            hideLoadingView();
            showNetworkNotAvailable();
        },
        this);
}

void NewTopicViewController::sendReplied(const ReplyValue &reply, const QString &text, bool withPhoto)
{
    hideLoadingView();
    // Only code 1 counts as accepted. Any other reply shows the server's message and stops before
    // anything is logged or handed on.
    if (intForKey(reply, "code"_L1) != 1) {
        showToast(textForKey(reply, "msg"_L1));
        return;
    }
    AnalyticsKit::instance().event(withPhoto ? u"ID_GO_CLICK_SNS_ADD_PIC"_s : u"ID_GO_CLICK_SNS_ADD_JUST_WORD"_s);
    showToast(u"发布成功"_s);
    // The entry is put together locally instead of being read from the reply. It carries no
    // picture, and its name, group and icon stay unset if there is no member by now.
    auto feed = std::make_shared<ZRTFeed>();
    if (const auto member = AppDelegate::instance().userInfo()) {
        feed->userName = member->name();
        feed->groupName = member->groupName();
        feed->userIcon = member->icon();
    }
    // Seconds since the epoch as text with six decimals: 1700000000123 ms becomes
    // "1700000000.123000".
    feed->time = QString::asprintf("%f", double(Clock::current()->now().toMSecsSinceEpoch()) / 1000.0);
    feed->content = text;
    feed->me = u"0"_s;
    // The delegate gets the entry before the screen goes back; both steps depend on a delegate
    // being set.
    if (m_delegate) {
        m_delegate->finishSendNewTopocWithZRTFeed(feed);
        backAction();
    }
}

#include "moc_newtopicviewcontroller.cpp"
