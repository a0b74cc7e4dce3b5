/*
 * Builds the feedback form and sends what it holds as separate messages, one for the text and one
 * for each photo. viewDidLoad() creates the widgets once, layoutForm() places them on each resize,
 * and refreshPhotoUI() rebuilds the photo row from m_photos, which is the only record of what is
 * attached. submitFeedContent() sets m_pending to the number of messages, and each result ends in
 * messageDone(), which reports only after the last one. Vertical movement for the keyboard or the
 * time wheels goes through moveForm(), with the target kept in m_formOffset.
 */
#include "feedbackviewcontroller.h"

#include "shell/kit/datepickerview.h"

#include "community/photo/photoshowviewcontroller.h"

#include "feedbackform.h"
#include "me/points/pointsui.h"
#include "platform/clock.h"
#include "platform/kits/analyticskit.h"
#include "platform/kits/feedbackkit.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"
#include "shell/account/accountwidgets.h"
#include "shell/app/appdelegate.h"
#include "shell/kit/actionsheet.h"
#include "shell/kit/imagepicker.h"
#include "shell/kit/inputviewhost.h"
#include "shell/models/userinfo.h"
#include "shell/ui/textfieldlook.h"
#include "shell/widgets/fqplaceholdertextview.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// Used both to write the time field and to read it back in onHappenTimeClicked(), so the two
// directions must keep the same pattern. Seconds are not kept.
const QString kTimeFormat = u"yyyy-MM-dd HH:mm"_s;
constexpr int kFormTop = FQBaseViewController::kTitleBarBottom;

// Makes a title and its line edit as siblings in the parent. Both callers pass 0 for y because
// layoutForm() sets the final positions; it finds the titles again by the shared object name
// "fieldTitle".
QLineEdit *formField(QWidget *parent, const char *name, const QString &title, int y)
{
    auto *titleLabel = PointsUi::label(parent, "fieldTitle", u"font-size: 14px; color: #333333;"_s);
    titleLabel->setGeometry(12, y, 80, 44);
    titleLabel->setText(title);
    auto *field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setGeometry(92, y + 4, 375 - 104, 36);
    field->setStyleSheet(u"QLineEdit { color: #333333; font-size: 14px; border: none; border-bottom: 1px solid #eeeeee; }"_s);
    TextFieldLook::apply(field);
    return field;
}

} // namespace

FeedBackViewController::FeedBackViewController(QWidget *parent)
    : FQBaseViewController(parent)
{
    setObjectName(u"FeedBackViewController"_s);
    setHidesBottomBarWhenPushed(true);
}

FeedBackViewController::~FeedBackViewController() = default;

// The event filters are installed only after all the fields exist, because eventFilter() calls
// methods that use the telephone button, the form and the time host without checking them.
void FeedBackViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"FeedBackViewController { background: white; }"_s);
    // Everything under the title bar is one view, so that it can rise above the keyboard;
    // it rises inside a window below the title bar, so the status strip and the bar stay clear.
    m_formClip = new QWidget(this);
    m_formClip->setObjectName(u"formClip"_s);
    m_form = new QWidget(m_formClip);
    m_form->setObjectName(u"formView"_s);
    m_contentTextView = new FQPlaceHolderTextView(m_form);
    m_contentTextView->setObjectName(u"contentTextView"_s);
    m_contentTextView->setPlaceholder(u"请输入您的反馈意见 （字数500字以内）"_s);
    // Typed text in the form's text colour; only the placeholder is grey.
    m_contentTextView->setStyleSheet(u"QTextEdit { color: #333333; font-size: 14px; border: 1px solid #eeeeee; }"_s);
    m_btnContentView = new QWidget(m_form);
    m_btnContentView->setObjectName(u"btnContentView"_s);
    m_addPhotoBtn = new QPushButton(u"+"_s, m_btnContentView);
    m_addPhotoBtn->setObjectName(u"addPhotoBtn"_s);
    m_addPhotoBtn->setStyleSheet(u"QPushButton { color: #bbbbbb; font-size: 36px; border: 1px dashed #cccccc; background: #fafafa; }"_s);
    // Four buttons are made once and kept hidden; refreshPhotoUI() shows as many as there are
    // photos. Each is bound to a position, not to a photo: when the second of three photos is
    // deleted, the third moves to index 1 and is then served by the second button.
    for (int i = 0; i < FeedbackForm::kMaxPhotos; ++i) {
        static const char *names[] = {"firstDeleteBtn", "secondDelegateBtn", "thirdDelegateBtn", "forthDelegateBtn"};
        auto *remove = new QPushButton(u"×"_s, m_btnContentView);
        remove->setObjectName(QLatin1String(names[i]));
        remove->resize(22, 22);
        remove->setStyleSheet(u"QPushButton { color: white; background: #f35a5a; border-radius: 11px; font-size: 14px; }"_s);
        remove->hide();
        connect(remove, &QPushButton::clicked, this, [this, i] { deletePhoto(i); });
        m_deleteButtons.append(remove);
    }
    // The telephone field must be made before the time field, since layoutForm() places the titles
    // in the order they were created.
    m_telephoneTextField = formField(m_form, "telephoneTextField", u"联系电话"_s, 0);
    m_telephoneBtn = new QPushButton(u"更换号码"_s, m_form);
    m_telephoneBtn->setObjectName(u"telephoneBtn"_s);
    m_telephoneBtn->setStyleSheet(u"QPushButton { color: #20c1d7; font-size: 13px; border: none; background: white; }"_s);
    m_happenTimeTextField = formField(m_form, "happenTimeTextField", u"发生时间"_s, 0);
    m_happenTimeTextField->setReadOnly(true);
    m_happenTimeTextField->setStyleSheet(m_happenTimeTextField->styleSheet() + u"QLineEdit { color: #333333; }"_s);
    QPushButton *back = AccountWidgets::header(this, u"意见反馈"_s);
    QPushButton *submit = AccountWidgets::textButton(this, u"submitButton"_s, u"提交"_s, QRect(305, 20, 60, 44),
                                                     Autoresizing::FlexibleLeftMargin);

    // The member's number is filled in only when it has exactly 11 characters; otherwise the field
    // starts empty.
    const auto member = AppDelegate::instance().userInfo();
    if (member && member->telePhone().size() == 11)
        m_telephoneTextField->setText(member->telePhone());
    m_happenTimeTextField->setText(Clock::current()->now().toString(kTimeFormat));
    m_timeHost = new InputViewHost(this);
    m_timeHost->setObjectName(u"timeInputHost"_s);
    m_timePicker = new DatePickerView(DatePickerView::Mode::DateAndTime);
    m_timePicker->setObjectName(u"timePicker"_s);
    m_timeHost->setInputView(m_timePicker);
    connect(m_timePicker, &DatePickerView::dateTimeChanged, this,
            [this](const QDateTime &moment) { m_happenTimeTextField->setText(moment.toString(kTimeFormat)); });
    // Closing the wheels also brings the form back down, as onHappenTimeClicked() may have raised
    // it.
    connect(m_timeHost, &InputViewHost::doneClicked, this, [this] {
        lowerView();
        m_timeHost->endEditing();
        m_happenTimeTextField->clearFocus();
    });

    connect(back, &QPushButton::clicked, this, &FQBaseViewController::backAction);
    connect(submit, &QPushButton::clicked, this, &FeedBackViewController::submitFeedContent);
    connect(m_addPhotoBtn, &QPushButton::clicked, this, &FeedBackViewController::addPhotoBtnClicked);
    connect(m_telephoneBtn, &QPushButton::clicked, this, &FeedBackViewController::onChangeTelephoneBtnClicked);
    // Without focus of its own, the button does not take the focus from the field being edited
    // when it is tapped.
    m_telephoneBtn->setFocusPolicy(Qt::NoFocus);
    m_contentTextView->installEventFilter(this);
    m_telephoneTextField->installEventFilter(this);
    m_happenTimeTextField->installEventFilter(this);
    m_form->installEventFilter(this);

    contactRecord(false);
    layoutForm();
    refreshPhotoUI();
}

// Runs on each appearance, so the tab bar is hidden again when the screen comes back after the
// photo viewer.
void FeedBackViewController::viewWillAppear(bool animated)
{
    FQBaseViewController::viewWillAppear(animated);
    PointsUi::setMainTabBarHidden(true);
}

void FeedBackViewController::resizeEvent(QResizeEvent *event)
{
    FQBaseViewController::resizeEvent(event);
    layoutForm();
}

// Places everything from the current width. At 375 wide the telephone field is 375 - 104 - 72 =
// 199 wide and ends at 291, exactly where its button starts (375 - 84).
void FeedBackViewController::layoutForm()
{
    // A resize can arrive before viewDidLoad() has built the form.
    if (!m_form)
        return;
    const int w = width();
    m_formClip->setGeometry(0, kFormTop, w, std::max(0, height() - kFormTop));
    // The offset is applied here too, so a resize while the form is raised does not drop it back
    // to 0.
    m_form->setGeometry(0, m_formOffset, w, m_formClip->height());
    // The time field ends above the wheels that open on a 667-point screen, where the form
    // does not rise: 64 + 338 is below 667 - 260.
    m_contentTextView->setGeometry(12, 10, w - 24, 140);
    m_btnContentView->setGeometry(0, 156, w, 94);
    m_telephoneTextField->setGeometry(92, 258, w - 104 - 72, 36);
    m_telephoneBtn->setGeometry(w - 84, 258, 72, 36);
    m_happenTimeTextField->setGeometry(92, 302, w - 104, 36);
    // Titles come back in creation order, at 254 and 298, each 4 above its field (258 and 302).
    // Another direct child label named "fieldTitle" would shift this pairing.
    const QList<QLabel *> titles = m_form->findChildren<QLabel *>(u"fieldTitle"_s, Qt::FindDirectChildrenOnly);
    for (int i = 0; i < titles.size(); ++i)
        titles[i]->setGeometry(12, 254 + 44 * i, 80, 44);
    refreshPhotoUI();
}

// Falls back to this view's own height when there is no key window. A height of exactly 568 counts
// as small.
bool FeedBackViewController::isSmallScreen() const
{
    const Window *window = Window::keyWindow();
    return (window ? window->screenSize().height() : height()) <= 568;
}

// The position at this moment, which during a slide differs from the target in m_formOffset.
int FeedBackViewController::formTop() const
{
    return m_form ? m_form->y() : 0;
}

// Slides the form to the given top within 200 ms. The target is stored at once, so other methods
// see where the form is going rather than where it is.
void FeedBackViewController::moveForm(int top)
{
    m_formOffset = top;
    // A slide still under way gives way to this one.
    for (QPropertyAnimation *running : m_form->findChildren<QPropertyAnimation *>(Qt::FindDirectChildrenOnly))
        running->stop();
    // No start value is set, so the slide begins from wherever the form stands, even if an earlier
    // slide was stopped halfway.
    auto *slide = new QPropertyAnimation(m_form, "pos", m_form);
    slide->setDuration(200);
    slide->setEndValue(QPoint(0, top));
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

// Does nothing on larger screens. On small ones the form goes up by 200 at a screen height of 480
// and by 150 otherwise.
void FeedBackViewController::raiseView()
{
    if (!isSmallScreen())
        return;
    const Window *window = Window::keyWindow();
    moveForm(window && window->screenSize().height() == 480 ? -200 : -150);
}

void FeedBackViewController::lowerView()
{
    if (isSmallScreen())
        moveForm(0);
}

// Turns focus and taps into form actions without consuming them: the event still goes on to the
// base filter. Only the telephone field raises the form on focus; the time field opens its wheels
// on release, since it is read-only and takes no typing.
bool FeedBackViewController::eventFilter(QObject *watched, QEvent *event)
{
    // A field taking the focus is where the keyboard comes up.
    if (event->type() == QEvent::FocusIn
        && (watched == m_contentTextView || watched == m_telephoneTextField || watched == m_happenTimeTextField))
        keyBoardHiddenHandle();
    if (event->type() == QEvent::FocusIn && watched == m_telephoneTextField)
        raiseView();
    if (event->type() == QEvent::MouseButtonRelease && watched == m_happenTimeTextField)
        onHappenTimeClicked();
    if (event->type() == QEvent::MouseButtonRelease && watched == m_form)
        tapHandle();
    return FQBaseViewController::eventFilter(watched, event);
}

// Ends whatever is being edited: the form comes down, the wheels close and the fields lose focus.
// It runs before sending and before the photo sheet opens, so neither happens with the form still
// raised.
void FeedBackViewController::tapHandle()
{
    if (isSmallScreen() && m_formOffset < 0)
        lowerView();
    if (m_timeHost)
        m_timeHost->endEditing();
    AccountWidgets::endEditing(this);
    m_contentTextView->clearFocus();
}

// Raises the form just enough to keep the time field above the wheels, then opens them.
void FeedBackViewController::onHappenTimeClicked()
{
    // The form rises as far as the wheels need, not as for a keyboard: the text box above
    // stays in sight where the screen has room for it.
    const int fieldBottom = m_formClip->y() + m_happenTimeTextField->geometry().bottom() + 1;
    // The field's bottom is measured inside the form, so the result is the same whether or not the
    // form is already raised. It is 64 + 338 = 402: with the panel's top at 407 the form stays at
    // 0, with the top at 308 it goes to -94.
    moveForm(-std::max(0, fieldBottom - m_timeHost->panelTop()));
    // The wheels start at the time the field shows, whatever was turned and left before.
    const QDateTime shown = QDateTime::fromString(m_happenTimeTextField->text(), kTimeFormat);
    // The text carries no time zone, so the parsed date and time are placed in the clock's zone,
    // the same clock that filled the field at first.
    m_timePicker->setDateTime(QDateTime(shown.date(), shown.time(), Clock::current()->timeZone()));
    m_happenTimeTextField->setFocus();
    m_timeHost->beginEditing();
}

// Raises the form itself because setFocus() sends no focus event when the field already has the
// focus, and eventFilter() would then not raise it.
void FeedBackViewController::onChangeTelephoneBtnClicked()
{
    raiseView();
    m_telephoneTextField->setFocus();
    // Hidden after the focus moved, so that this keyboard does not bring it straight back:
    // it returns when a field next takes the keyboard.
    m_telephoneBtn->hide();
}

// Brings back the button that onChangeTelephoneBtnClicked() hid. Called whenever one of the three
// fields takes the focus.
void FeedBackViewController::keyBoardHiddenHandle()
{
    m_telephoneBtn->show();
}

// Hands the feedback kit the sender's details. On load these are only the member and the device,
// with an empty name and user 0 when nobody is signed in; on sending, the number and the time as
// they stand in the fields are added.
void FeedBackViewController::contactRecord(bool sending)
{
    const auto member = AppDelegate::instance().userInfo();
    QVariantMap contact{{u"userName"_s, member ? member->userName() : QString()},
                        {u"userID"_s, QString::asprintf("%d", member ? member->userId() : 0)},
                        {u"iphone"_s, AppDelegate::instance().iphoneType()}};
    if (sending) {
        contact.insert(u"telePhoneNum"_s, m_telephoneTextField->text());
        contact.insert(u"happenDate"_s, m_happenTimeTextField->text());
    }
    FeedbackKit::instance().updateUserInfo({{u"contact"_s, contact}});
}

// --- Photos -------------------------------------------------------------------------------

QList<QImage> FeedBackViewController::imageArray() const
{
    QList<QImage> images;
    for (const Photo &photo : m_photos)
        images.append(photo.image);
    return images;
}

// Ignores a null image and a fifth photo. The id keeps counting up and is not reused after a
// deletion, so a late result can still name its own photo.
void FeedBackViewController::addPhoto(const QImage &image)
{
    if (image.isNull() || m_photos.size() >= FeedbackForm::kMaxPhotos)
        return;
    m_photos.append({m_nextPhotoId++, image});
    refreshPhotoUI();
}

void FeedBackViewController::deletePhoto(int index)
{
    if (index < 0 || index >= m_photos.size())
        return;
    m_photos.removeAt(index);
    refreshPhotoUI();
}

void FeedBackViewController::addPhotoBtnClicked()
{
    tapHandle();
    // The sheet and the picker call back later, when this screen may be gone, so every handler
    // checks the guarded pointer first.
    QPointer<FeedBackViewController> self(this);
    ActionSheet *sheet = ActionSheet::show(u"选择照片"_s, u"取消"_s, {u"从相册中选择"_s}, this, [self](int index) {
        if (!self || index != 0)
            return;
        ImagePicker::Handlers handlers;
        handlers.allowsEditing = false;
        handlers.picked = [self](const QImage &image) {
            if (self)
                self->addPhoto(image);
        };
        handlers.unreadable = [self] {
            if (self)
                self->showToast(u"无法读取该图片"_s);
        };
        ImagePicker::present(ImagePicker::Source::PhotoLibrary, self, handlers);
    });
    sheet->setObjectName(u"photoSheet"_s);
}

// Rebuilds the row from m_photos: the old views are deleted and new ones made, so view i always
// shows photo i. Call it after each change to m_photos, or the delete buttons no longer match the
// pictures.
void FeedBackViewController::refreshPhotoUI()
{
    if (!m_btnContentView)
        return;
    const FeedbackForm::PhotoRow row = FeedbackForm::photoRow(int(m_photos.size()), m_btnContentView->width());
    qDeleteAll(m_photoViews);
    m_photoViews.clear();
    for (int i = 0; i < m_photos.size(); ++i) {
        auto *view = new CustomImageView(m_btnContentView);
        view->setObjectName(u"photoView%1"_s.arg(i));
        view->setGeometry(row.photos[i]);
        view->setScaledContents(true);
        // The picture is reduced to at least twice the frame in both directions, which keeps
        // detail on dense screens without holding a full-size pixmap for each thumbnail.
        view->setImage(QPixmap::fromImage(m_photos[i].image.scaled(row.photos[i].size() * 2, Qt::KeepAspectRatioByExpanding)));
        view->setDelegate(this);
        view->show();
        m_photoViews.append(view);
    }
    for (int i = 0; i < m_deleteButtons.size(); ++i) {
        QPushButton *remove = m_deleteButtons[i];
        remove->setVisible(i < m_photos.size());
        if (i < row.deleteCentres.size())
            remove->move(row.deleteCentres[i] - remove->width() / 2, FeedbackForm::kPhotoTop - remove->height() / 2);
        // The photo views were just created and lie above older siblings, so the buttons must be
        // raised to stay visible and clickable.
        remove->raise();
    }
    m_addPhotoBtn->setVisible(!row.addButton.isEmpty());
    if (!row.addButton.isEmpty())
        m_addPhotoBtn->setGeometry(row.addButton);
}

// Opens the tapped picture in a viewer. With no navigation controller to take it, the viewer is
// deleted here, as it has no parent.
void FeedBackViewController::finishClickImageViewWithImage(const QPixmap &image)
{
    auto *viewer = new PhotoShowViewController;
    viewer->setPhotoImage(image.toImage());
    if (NavigationController *navigation = navigationController())
        navigation->pushViewController(viewer, true);
    else
        delete viewer;
}

// --- Sending ------------------------------------------------------------------------------

void FeedBackViewController::submitFeedContent()
{
    tapHandle();
    // A second tap while results are awaited would reset the counter and the failure flags of the
    // sending under way.
    if (m_pending > 0)
        return;
    const QString text = m_contentTextView->toPlainText();
    // An accepted text leaves the view empty: whatever is in it now is a text not sent yet.
    const bool sendText = !m_textSent || !text.isEmpty();
    QString notice = FeedbackForm::validate(text, m_telephoneTextField->text(), sendText);
    if (notice.isEmpty() && !sendText && m_photos.isEmpty())
        notice = FeedbackForm::emptyTextNotice(); // nothing left to send
    if (!notice.isEmpty()) {
        showToast(notice);
        return;
    }
    contactRecord(true);
    showLoadingView();
    m_textFailed = false;
    m_photoFailed = false;
    // Remembered now because accepted photos leave m_photos, which is empty by the time
    // messageDone() reports full success.
    m_sendingPhotos = !m_photos.isEmpty();
    // Set in full before the first message is posted, so an early result cannot bring the count to
    // 0 too soon. A text with two photos gives 3.
    m_pending = int(m_photos.size()) + (sendText ? 1 : 0);
    FeedbackKit &kit = FeedbackKit::instance();
    if (sendText) {
        kit.postMessage({{u"content"_s, text}}, this, [this](const QString &error) {
            if (error.isEmpty()) {
                m_textSent = true;
                m_contentTextView->setText(QString());
            } else {
                m_textFailed = true;
            }
            messageDone();
        });
    }
    // Every photo goes at once; each is taken off the form when it was accepted.
    for (const Photo &photo : std::as_const(m_photos)) {
        kit.postMessage({{u"media_image"_s, photo.image}}, this, [this, id = photo.id](const QString &error) {
            // Found by id, not by index, because results may arrive in any order and each removal
            // shifts the photos behind it.
            if (error.isEmpty())
                m_photos.removeIf([id](const Photo &p) { return p.id == id; });
            else
                m_photoFailed = true;
            messageDone();
        });
    }
}

// Counts one result down and reports after the last. The callbacks change m_photos without
// touching the widgets, so the row is refreshed here, once. A failed text is reported ahead of a
// failed photo, and either failure keeps the screen open for another try.
void FeedBackViewController::messageDone()
{
    if (--m_pending > 0)
        return;
    hideLoadingView();
    refreshPhotoUI();
    if (m_textFailed) {
        showToast(u"内容反馈失败！"_s);
        return;
    }
    if (m_photoFailed) {
        showToast(u"图片反馈失败！"_s);
        return;
    }
    // One notice covers the whole sending: text and photos together get the photo notice and
    // event, and the text ones are used when no photo was attached.
    if (m_sendingPhotos) {
        showToast(u"图片反馈成功！"_s);
        AnalyticsKit::instance().event(u"ID_GO_CLICK_SNS_ADD_PIC"_s);
    } else {
        showToast(u"内容反馈成功！"_s);
        AnalyticsKit::instance().event(u"ID_GO_CLICK_SNS_ADD_JUST_WORD"_s);
    }
    if (navigationController())
        navigationController()->popViewController(true);
}

#include "moc_feedbackviewcontroller.cpp"
