/*
 * Runs the organisation application form, from filling in and choosing a region to sending it and
 * leaving. A button over the region field opens the two-wheel picker, whose turns go into the
 * region choice and from there into the field's text. Committing checks the texts, switches on the
 * marks beside the fields and sends the request; from then on, finished edits refresh the marks. A
 * successful reply raises an alert, and answering it closes the screen.
 */
#include "registerviewcontroller.h"

#include "platform/kits/analyticskit.h"
#include "platform/ui/images.h"
#include "platform/ui/navigationcontroller.h"
#include "shell/account/accountforms.h"
#include "shell/account/accountreplies.h"
#include "shell/account/accountwidgets.h"
#include "shell/client/nullreplace.h"
#include "shell/kit/inputviewhost.h"
#include "shell/kit/pickerwheels.h"
#include "shell/ui/shellimages.h"
#include "platform/ui/shownlabel.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextEdit>

namespace {

/// The mark at the right end of @p field's row, over the field, whose text keeps clear of it:
/// the field still spans the whole row, as wide as the form.
QLabel *mark(QLineEdit *field, const QString &name)
{
    // The field must already have its geometry, as the mark is placed from it once. QRect::right()
    // is x + width - 1, hence the + 1: for a row at x 20 and 335 wide, right() is 354 and the mark
    // starts at 330, ending 5 short of the row's end. The text margin of 30 covers those 25 and
    // leaves 5 more between text and mark.
    const QRect row = field->geometry();
    field->setTextMargins(0, 0, 30, 0);
    auto *image = new ShownLabel(field->parentWidget());
    image->setObjectName(name);
    image->setGeometry(row.right() + 1 - 25, row.y() + 12, 20, 20);
    image->setScaledContents(true);
    Autoresizing::pinRight(image);
    return image;
}

// The image name is also stored as a property, because a pixmap doesn't tell which file it came
// from.
void setMark(QLabel *image, bool ok)
{
    const QString name = ok ? QStringLiteral("register_ok.png") : QStringLiteral("register_error.png");
    image->setProperty("imageName", name);
    image->setPixmap(Images::named(name));
}

} // namespace

// Members are initialised in the order the class declares them, and the marks rely on it: the four
// fields have to exist before mark() reads their geometry and parent. The area button is created
// after the area field and its mark, so it lies on top of both.
RegisterViewController::RegisterViewController(QWidget *parent)
    : FQBaseViewController(parent)
    , m_govermentname(AccountWidgets::field(this, QStringLiteral("govermentname"), QStringLiteral("机构全称"), 90))
    , m_area(AccountWidgets::field(this, QStringLiteral("area"), QStringLiteral("所在地域"), 144))
    , m_contactName(AccountWidgets::field(this, QStringLiteral("contactName"), QStringLiteral("联系人"), 198))
    , m_phone(AccountWidgets::field(this, QStringLiteral("phone"), QStringLiteral("联系电话"), 252))
    , m_goverImage(mark(m_govermentname, QStringLiteral("goverImage")))
    , m_areaImage(mark(m_area, QStringLiteral("areaImage")))
    , m_contactImage(mark(m_contactName, QStringLiteral("contactImage")))
    , m_phoneImage(mark(m_phone, QStringLiteral("phoneImage")))
    , m_textView(new QTextEdit(this))
    , m_areaButton(new QPushButton(this))
    , m_commitButton(AccountWidgets::mainButton(this, QStringLiteral("commitButton"), QStringLiteral("提交"), 420))
    , m_host(new InputViewHost(this))
{
    setObjectName(QStringLiteral("RegisterViewController"));
    ensureShellImages(); // the marks
    QPushButton *back = AccountWidgets::header(this, QStringLiteral("机构申请"));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_areaButton->setObjectName(QStringLiteral("areaButton"));
    m_areaButton->setFlat(true);
    // The transparent button takes the clicks meant for the region field, so a click opens the
    // picker instead of placing a cursor for typing.
    m_areaButton->setGeometry(m_area->geometry());
    Autoresizing::stretch(m_areaButton);
    m_areaButton->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    m_textView->setObjectName(QStringLiteral("textView"));
    m_textView->setReadOnly(true);
    m_textView->setFrameShape(QFrame::NoFrame);
    m_textView->setGeometry(20, 310, 335, 90);
    Autoresizing::stretch(m_textView);
    m_textView->setPlainText(QStringLiteral("填写贵机构的全称、所在地域和联系方式并提交，我们会在2个工作日内与联系人取得联系，"
                                            "为贵机构开通健步走比赛。"));
    AccountWidgets::setSelected(m_commitButton, true);

    connect(back, &QPushButton::clicked, this, &RegisterViewController::goBack);
    connect(m_areaButton, &QPushButton::clicked, this, [this] { changearea(true); });
    connect(m_commitButton, &QPushButton::clicked, this, &RegisterViewController::commitGovermentInfo);
    connect(m_host, &InputViewHost::doneClicked, this, &RegisterViewController::doneClicked);
    // Leaving a field or pressing Return in it re-evaluates the marks, which has an effect only
    // after the first accepted commit.
    for (QLineEdit *f : {m_govermentname, m_area, m_contactName, m_phone})
        connect(f, &QLineEdit::editingFinished, this, &RegisterViewController::controlSwitchAction);
}

RegisterViewController::~RegisterViewController() = default;

void RegisterViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    AnalyticsKit::instance().event(QStringLiteral("ID_GO_COMPANY_REGISTER"));
    // No marks at first: an untouched form shouldn't show its empty fields as errors.
    showInputImageView(false);
}

// A press that reaches the screen itself, outside the controls, ends editing.
void RegisterViewController::mousePressEvent(QMouseEvent *event)
{
    AccountWidgets::endEditing(this);
    FQBaseViewController::mousePressEvent(event);
}

// On the first opening the lists are read and the first region becomes the full choice.
// startAtFirst leaves the codes alone, so they are set here; without that, pressing Done with the
// wheels untouched would show a city name while cityCode was still 0. On later openings the lists
// are kept and just the city rows go back to the first province.
void RegisterViewController::initAreaList()
{
    if (!m_region.isLoaded()) {
        m_region.load(AreaList::load());
        m_region.startAtFirst();
        if (!m_region.area().provinces.isEmpty())
            m_region.provinceCode = AreaList::code(m_region.area().provinces.first());
        if (!m_region.cities.isEmpty())
            m_region.cityCode = AreaList::code(m_region.cities.first());
        return;
    }
    m_region.resetCitiesToFirstProvince();
}

// The region has to be prepared first, since the picker asks m_region for its rows through the two
// callbacks. These read it live, so a changed city list needs nothing more than a reload of wheel
// 1.
void RegisterViewController::changearea(bool fromButton)
{
    initAreaList();
    if (fromButton) {
        m_picker = new PickerWheels(
            2, [this](int c) { return m_region.rowCount(c); },
            [this](int r, int c) { return m_region.title(r, c); });
        connect(m_picker, &PickerWheels::didSelectRow, this, &RegisterViewController::wheelSelected);
        m_host->setInputView(m_picker);
    }
    // Setting focus on a field that already has it does nothing, so it is cleared first to make
    // the field gain focus anew. If it had focus, this also emits editingFinished and so refreshes
    // the marks after a commit.
    m_area->clearFocus();
    m_area->setFocus();
    m_host->beginEditing();
}

// A turn of the province wheel swaps the city list, so the city wheel returns to row 0, matching
// the first city that chooseProvince picked, and reloads. A province without cities still reloads
// the wheel, but the field keeps its previous text, in line with the city name and code, which
// also stay.
void RegisterViewController::wheelSelected(int row, int component)
{
    if (component == 1) {
        m_region.chooseCity(row);
    } else if (component == 0) {
        const bool hasCities = m_region.chooseProvince(row);
        m_picker->selectRow(0, 1, true);
        m_picker->reloadComponent(1);
        if (!hasCities)
            return;
    }
    m_area->setText(m_region.text());
}

void RegisterViewController::doneClicked()
{
    // Done without turning a wheel accepts the region the picker started with; its codes were set
    // by initAreaList. A text already in the field is left alone.
    if (m_area->text().isEmpty())
        m_area->setText(m_region.text());
    AccountWidgets::endEditing(this);
    // setText doesn't emit editingFinished, so the marks are refreshed explicitly.
    controlSwitchAction();
}

// Works both when pushed onto a navigation controller and when presented on its own.
void RegisterViewController::goBack()
{
    if (navigationController())
        navigationController()->popViewController(true);
    else
        dismissViewController(true);
}

// Whichever button is pressed, the screen closes.
void RegisterViewController::myAlertView(MyAlertView *, int)
{
    goBack();
}

void RegisterViewController::showInputImageView(bool show)
{
    for (QLabel *image : std::initializer_list<QLabel *>{m_goverImage, m_areaImage, m_contactImage, m_phoneImage})
        image->setVisible(show);
}

// The first three fields count as right as soon as they hold any text; the phone number has its
// own validity test.
void RegisterViewController::initInputImageView()
{
    showInputImageView(true);
    setMark(m_goverImage, !m_govermentname->text().isEmpty());
    setMark(m_areaImage, !m_area->text().isEmpty());
    setMark(m_contactImage, !m_contactName->text().isEmpty());
    setMark(m_phoneImage, AccountForms::registerPhoneValid(m_phone->text()));
}

void RegisterViewController::controlSwitchAction()
{
    if (m_isCommit)
        initInputImageView();
}

// A failed check shows its notice and stops before m_isCommit is set, so a first failed attempt
// leaves the marks hidden. Once set, the flag stays set for the life of the screen, also when the
// service refuses, and the marks go on following later edits.
void RegisterViewController::commitGovermentInfo()
{
    const QString notice = AccountForms::registerCheck(m_govermentname->text(), m_area->text(),
                                                       m_contactName->text(), m_phone->text());
    if (!notice.isEmpty()) {
        showToast(notice);
        return;
    }
    m_isCommit = true;
    initInputImageView();
    uploadGovermentInfo();
}

void RegisterViewController::uploadGovermentInfo()
{
    // The region travels as cityCode, not as the text in the field, so the two must be kept in
    // step: wheelSelected and doneClicked write the text from the same m_region that supplies the
    // code.
    const QVariantMap fields = AccountForms::registerFields(m_govermentname->text(), m_region.cityCode,
                                                            m_contactName->text(), m_phone->text());
    AccountReplies::send(this, fields, [this](const ReplyValue &reply) {
        // Any code but 0 means the application was taken (the service's own convention here).
        if (intForKey(reply, QStringLiteral("code")) != 0) {
            // This screen is the alert's delegate, so the answer arrives in myAlertView, which
            // goes back.
            MyAlertView::showWithMessage(QStringLiteral("提交成功,我们会在2个工作日内联系您"), this, QStringLiteral("确定"),
                                         QString());
            return;
        }
        // With code 0 the service's message is shown and the form stays open with its contents,
        // ready for another commit.
        showToast(textForKey(reply, QStringLiteral("msg")));
    });
}
