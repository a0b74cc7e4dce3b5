/*
 * Opens the feedback form in a test window and checks its input rules, its drawing and layout, and
 * how a sending ends. Before each test row a recording kit becomes the FeedbackKit instance, so
 * submitting ends in a list of held posts instead of a delivery. The test then answers those posts
 * by index, in an order it picks, and reads the outcome from the toast, the loading view, the
 * navigation stack and what is left in the form. A test starts the fixture first, signs in where
 * it needs an account, and only then opens the form, which shows the account's number from the
 * start.
 */
#include "community/photo/photoshowviewcontroller.h"
#include "me/feedback/feedbackform.h"
#include "me/feedback/feedbackviewcontroller.h"
#include "platform/kits/feedbackkit.h"
#include "support/manualclock.h"
#include "shell/kit/datepickerview.h"
#include "shell/kit/inputviewhost.h"
#include "shell/kit/pickerwheel.h"
#include "shell/kit/pickerwheels.h"
#include "shell/account/screenfixture.h"
#include "shell/kit/actionsheet.h"
#include "shell/kit/imagepicker.h"
#include "shell/widgets/fqplaceholdertextview.h"
#include "shell/ui/textfieldlook.h"
#include "support/cameraphoto.h"
#include "support/drawncolours.h"
#include "support/fieldlook.h"
#include "support/fingertap.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QBuffer>
#include <QImage>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

/// Holds each posted message until the test answers it, in the order the test chooses.
class RecordingFeedbackKit final : public FeedbackKit
{
public:
    // One held message. The context is a weak pointer, so a form destroyed while its post is still
    // waiting reads as null here instead of dangling.
    struct Post {
        QVariantMap message;
        QPointer<QObject> context;
        Completion completion;
    };
    // Keeps every record in call order; tests read the last one to see what the latest submission
    // sent as contact data.
    void updateUserInfo(const QVariantMap &info) override { infos << info; }
    void postMessage(const QVariantMap &message, QObject *context, Completion completion) override
    {
        // Posts are appended and never removed, so an index stays valid for the whole test row.
        // When a text and photos go together, the text is index 0 and the photos follow from 1.
        posts << Post{message, context, std::move(completion)};
    }
    /// Answers post @p index with @p error ("" = delivered).
    void answer(int index, const QString &error = {})
    {
        // The index must lie inside the list, since at() does not tolerate one beyond it. A post
        // whose context has died is passed over silently, so its completion cannot touch a deleted
        // form.
        const Post &post = posts.at(index);
        if (post.context)
            post.completion(error);
    }
    QList<QVariantMap> infos;
    QList<Post> posts;
};

// A flat 40 x 30 picture. QImage compares by content, so two calls with the same colour give equal
// images, and tests can rebuild the expected photo instead of keeping the one they added.
QImage photo(Qt::GlobalColor colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

/// The feedback form: what it refuses, the photo row, and how the kit's answers end a sending.
class TestFeedBackViewController : public QObject
{
    Q_OBJECT
private:
    TestEnv m_env;
    // Owned by this class: made in init() and deleted in cleanup(), so a row never sees the posts
    // of the row before.
    RecordingFeedbackKit *m_kit = nullptr;

    FeedBackViewController *open(ScreenFixture &f, QSize screen = QSize(375, 667))
    {
        // The size is set before the form exists, so its first layout already uses the width and
        // height under test.
        f.window.setScreenSize(screen);
        auto *form = new FeedBackViewController;
        f.openStack({form});
        return form;
    }
    // Replaces the whole text at once, without key events. The box is found by its object name, so
    // renaming it in the form breaks this helper and many tests below.
    static void write(FeedBackViewController *form, const QString &text)
    {
        form->findChild<FQPlaceHolderTextView *>(u"contentTextView"_s)->setText(text);
    }

private Q_SLOTS:
    void init()
    {
        m_kit = new RecordingFeedbackKit;
        FeedbackKit::setInstance(m_kit);
    }
    void cleanup()
    {
        // The instance is cleared before the kit is deleted; the other way round the global would
        // point at freed memory for a moment.
        FeedbackKit::setInstance(nullptr);
        delete m_kit;
        // Undoes the sign-in of the tests that use an account, so the next row's form does not
        // start with that number filled in.
        AppDelegate::instance().setUserInfo(nullptr);
        ImagePicker::setFileChooser(nullptr);
        // No event loop returns between test functions, so objects waiting in deleteLater() are
        // destroyed here explicitly. The null receiver covers objects of every kind.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void validation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("telephone");
        QTest::addColumn<QString>("notice"); // "" = sent
        // The limit is inclusive: 500 goes through and 501 is refused. The character used is a
        // single UTF-16 unit, so QString's length equals the number of characters. The empty
        // telephone in this row also shows that a number is optional.
        QTest::newRow("500 characters") << QString(500, u'字') << "" << "";
        QTest::newRow("501 characters") << QString(501, u'字') << "" << "评论内容不能超出500字！";
        QTest::newRow("empty text") << "" << "" << "评论内容不能为空！";
        QTest::newRow("a mobile number") << "好用" << "13812345678" << "";
        QTest::newRow("12 is no mobile prefix") << "好用" << "12812345678" << "手机格式不对！";
        // One digit short of the eleven in the accepted row, with a valid prefix, so only the
        // length can be the reason for the refusal.
        QTest::newRow("10 digits") << "好用" << "1381234567" << "手机格式不对！";
        // The old pattern took "|" for a digit class member.
        QTest::newRow("a bar in the prefix") << "好用" << "1|123456789" << "手机格式不对！";
    }
    void validation()
    {
        QFETCH(QString, text);
        QFETCH(QString, telephone);
        QFETCH(QString, notice);
        ScreenFixture f;
        QVERIFY(f.start());
        // The account's number differs from those in the rows, so a number left over from the
        // prefill would show up in the contact check below.
        signInWalker(u"13900001111"_s);
        FeedBackViewController *form = open(f);
        QCOMPARE(form->findChild<QLineEdit *>(u"telephoneTextField"_s)->text(), u"13900001111"_s);
        write(form, text);
        // Typing must replace the prefilled number, not extend it: the sent number is later
        // compared with the row's value alone, and for an empty value the field has to end up
        // empty.
        f.type("telephoneTextField", telephone);
        form->submitFeedContent();
        // For an accepted form the toast is still empty because the kit has not answered yet;
        // success is announced by the answer, not by the submission.
        QCOMPARE(f.toast(), notice);
        QCOMPARE(m_kit->posts.size(), notice.isEmpty() ? 1 : 0);
        if (!notice.isEmpty())
            return;
        // The message carries the text and nothing else. Account data and telephone travel
        // separately through updateUserInfo(), which the next lines read.
        QCOMPARE(m_kit->posts.first().message, (QVariantMap{{u"content"_s, text}}));
        const QVariantMap contact = m_kit->infos.last().value(u"contact"_s).toMap();
        QCOMPARE(contact.value(u"userName"_s).toString(), u"walker"_s);
        QCOMPARE(contact.value(u"userID"_s).toString(), u"42"_s);
        QCOMPARE(contact.value(u"telePhoneNum"_s).toString(), telephone);
        // Only the presence of the time is checked, as this test runs without a fixed clock;
        // happenTimeWheels() checks the value.
        QVERIFY(contact.contains(u"happenDate"_s));
    }

    void textColours()
    {
        // The placeholder is drawn lighter than typed text.
        ScreenFixture f;
        QVERIFY(f.start());
        FeedBackViewController *form = open(f, QSize(320, 568));
        auto *text = form->findChild<FQPlaceHolderTextView *>(u"contentTextView"_s);
        // repaint() paints at once instead of queuing an update, so the checks below do not depend
        // on the event loop.
        text->repaint();
        QVERIFY(text->isPlaceholderShown());
        QCOMPARE(text->placeHolderLabel()->text(), u"请输入您的反馈意见 （字数500字以内）"_s);
        // The placeholder in the text fields' placeholder grey; typed text in the form's "333333".
        const QRect placeholder = text->placeHolderLabel()->geometry().translated(text->viewport()->pos());
        QCOMPARE(DrawnColours::darkestGrey(text, placeholder), qGray(TextFieldLook::placeholderColour().rgb()));
        write(form, u"计步不准"_s);
        QVERIFY(!text->isPlaceholderShown());
        // 0x33 is the grey level of "333333", where red, green and blue are equal.
        QCOMPARE(DrawnColours::darkestGrey(text, text->viewport()->geometry()), 0x33);
    }

    // The text box has the one-line fields' look: the empty box's caret stands just left of
    // the placeholder and on its line, and typed text starts where the placeholder stood.
    void textBoxHasTheFieldsLook_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("320x480") << QSize(320, 480);
        QTest::newRow("375x667") << QSize(375, 667);
    }
    void textBoxHasTheFieldsLook()
    {
        QFETCH(QSize, screen);
        ScreenFixture f;
        QVERIFY(f.start());
        FeedBackViewController *form = open(f, screen);
        auto *text = form->findChild<FQPlaceHolderTextView *>(u"contentTextView"_s);
        // The checker returns a list of differences, joined into the failure message so that one
        // run shows them together. The lambda lets it swap the box's text while it measures.
        const QStringList faults =
            FieldLook::faults(text, text->placeholder(), [text](const QString &typed) { text->setText(typed); }, true);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
        // Focus comes first so that the caret can be in the picture grabbed next.
        text->setFocus();
        grabForEyes(&f.window, u"feedback-caret-%1x%2"_s.arg(screen.width()).arg(screen.height()));
    }

    // The time opens in wheels on what the field shows, each turn writes the field as the
    // form sends it, and the sent record carries that text. On a small screen the form rises
    // just enough to keep the field above the wheels, which lie on the screen whole.
    void happenTimeWheels_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("raised");
        // The field ends 64 + 338 points down; the wheels' toolbar starts 260 above the bottom.
        QTest::newRow("320 x 480") << QSize(320, 480) << -(64 + 338 - (480 - 260));
        QTest::newRow("320 x 568") << QSize(320, 568) << -(64 + 338 - (568 - 260));
        // The wheels start at 667 - 260 = 407, below the field's end at 402, so nothing moves.
        QTest::newRow("375 x 667") << QSize(375, 667) << 0;
    }
    void happenTimeWheels()
    {
        QFETCH(QSize, screen);
        QFETCH(int, raised);
        // Stops the clock at a known minute, since the form fills its time field from the current
        // time and the exact text is compared below.
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 41), QTimeZone("Asia/Shanghai")));
        ScreenFixture f;
        QVERIFY(f.start());
        signInWalker();
        FeedBackViewController *form = open(f, screen);
        auto *field = form->findChild<QLineEdit *>(u"happenTimeTextField"_s);
        QCOMPARE(field->text(), u"2026-12-14 09:41"_s);
        auto *picker = form->findChild<DatePickerView *>(u"timePicker"_s);
        QCOMPARE(picker->mode(), DatePickerView::Mode::DateAndTime);
        // Joins the text of the selected row of each wheel, left to right, so a single comparison
        // covers the units, the zero padding and the order of the wheels.
        const auto wheelsRead = [picker] {
            QStringList shown;
            PickerWheels *wheels = picker->wheels();
            for (int c = 0; c < wheels->numberOfComponents(); ++c)
                shown << wheels->wheel(c)->itemText(wheels->selectedRow(c));
            return shown.join(u' ');
        };
        // Turned and left: the next opening starts from the field again.
        picker->setDateTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0), clock->timeZone()));
        FINGER_TAP(field);
        auto *host = form->findChild<InputViewHost *>(u"timeInputHost"_s);
        QVERIFY(host->isEditing());
        QCOMPARE(wheelsRead(), u"2026年 12月 14日 09 41"_s);
        PickerWheels *wheels = picker->wheels();
        // Rows count from 0, so row 2 of the day wheel is the 3rd and the date becomes 2026-12-03.
        // The component is looked up by part, as its position depends on the picker.
        wheels->pick(2, picker->component(DatePickerView::Part::Day));
        // 8:05 has one-digit parts, which shows that the field pads both to two digits.
        picker->pickTime(QTime(8, 5));
        QCOMPARE(field->text(), u"2026-12-03 08:05"_s);

        // The form slides to its place, so the value is polled. The geometry checks after it rely
        // on the slide having arrived.
        QTRY_COMPARE(form->formTop(), raised);
        // Host, picker and field have different parents, so each is mapped to window coordinates
        // before they are compared.
        const QRect hostOnWindow(host->mapTo(&f.window, QPoint(0, 0)), host->size());
        QVERIFY(QRect(QPoint(0, 0), screen).contains(hostOnWindow));
        const QRect pickerOnWindow(picker->mapTo(&f.window, QPoint(0, 0)), picker->size());
        QVERIFY(hostOnWindow.contains(pickerOnWindow));
        // At least five rows must fit, so the chosen row keeps neighbours on both sides.
        QVERIFY(picker->height() >= 5 * PickerWheel::kRowHeight);
        // Touching is allowed. On 320 x 480 the field's end lands at 402 - 182 = 220, exactly
        // where the wheels' host begins.
        QVERIFY(field->mapTo(&f.window, QPoint(0, field->height())).y() <= hostOnWindow.top());
        // Raised, the text box stays under the status strip and the title bar: what shows of
        // it starts under the bar.
        auto *text = form->findChild<FQPlaceHolderTextView *>(u"contentTextView"_s);
        const QWidget *back = form->findChild<QPushButton *>(u"backButton"_s);
        // The visible region leaves out what covers the text box. It may be empty when the raised
        // box is hidden completely, which counts as a pass. The + 1 is needed because
        // QRect::bottom() is the last row inside the rectangle, not the first one below it.
        const QRect textShown = text->visibleRegion().boundingRect();
        QVERIFY(textShown.isEmpty() || text->mapTo(form, textShown.topLeft()).y() >= back->geometry().bottom() + 1);
        grabForEyes(&f.window, u"feedback-time-wheels-%1"_s.arg(screen.width()));

        FINGER_TAP(host->doneButton());
        QVERIFY(!host->isEditing());
        write(form, u"好用"_s);
        // The kit's answer is not needed here: the contact record is already with the kit when the
        // submission returns.
        form->submitFeedContent();
        QCOMPARE(m_kit->infos.last().value(u"contact"_s).toMap().value(u"happenDate"_s).toString(), u"2026-12-03 08:05"_s);
    }

    void shortNumberLeavesTheFieldEmpty()
    {
        ScreenFixture f;
        QVERIFY(f.start());
        // Ten digits instead of eleven: an account number that is not a full mobile number is left
        // out of the prefill.
        signInWalker(u"1390000111"_s);
        FeedBackViewController *form = open(f);
        QVERIFY(form->findChild<QLineEdit *>(u"telephoneTextField"_s)->text().isEmpty());
    }

    void photoRow_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("320") << 320;
        QTest::newRow("375") << 375;
        QTest::newRow("414") << 414;
    }
    void photoRow()
    {
        QFETCH(int, width);
        ScreenFixture f;
        QVERIFY(f.start());
        FeedBackViewController *form = open(f, QSize(width, 667));
        const auto visibleDeletes = [form] {
            int shown = 0;
            // The lookup uses the object names exactly as the form sets them, mixed spellings
            // included. isVisible() also requires visible parents, so the form must be on screen
            // for this count to mean anything.
            for (const char *name : {"firstDeleteBtn", "secondDelegateBtn", "thirdDelegateBtn", "forthDelegateBtn"})
                shown += form->findChild<QPushButton *>(QLatin1String(name))->isVisible() ? 1 : 0;
            return shown;
        };
        auto *add = form->findChild<QPushButton *>(u"addPhotoBtn"_s);
        // Without photos the button has a fixed place that does not depend on the width; the gap
        // formula below applies once there are photos.
        QCOMPARE(add->geometry(), QRect(12, 12, 70, 70));
        for (Qt::GlobalColor c : {Qt::red, Qt::green, Qt::blue})
            form->addPhoto(photo(c));
        // Removes the middle one of three, so the last photo has to move up a slot and the order
        // of the others has to hold.
        form->deletePhoto(1);
        // Four slots of 70 take 280 points and the rest is split into five gaps, rounded down: 8
        // at width 320, 19 at 375 and 26 at 414.
        const int gap = (width - 280) / 5;
        QCOMPARE(form->imageArray(), (QList<QImage>{photo(Qt::red), photo(Qt::blue)}));
        QCOMPARE(visibleDeletes(), 2);
        // The add button takes the first free slot. At width 375 that is 19 + 89 * 2 = 197.
        QCOMPARE(add->geometry(), QRect(gap + (gap + 70) * 2, 12, 70, 70));
        QCOMPARE(form->findChild<QWidget *>(u"photoView1"_s)->x(), gap + gap + 70);
        const QPushButton *second = form->findChild<QPushButton *>(u"secondDelegateBtn"_s);
        // The delete button is centred on its photo's right edge. At width 375 the second photo
        // starts at 108 and ends at 178, which is 2 * (19 + 70).
        QCOMPARE(second->x() + second->width() / 2, 2 * (gap + 70));
        // Two photos are left at this point, so these two fill the row and the one after them
        // meets the limit of four.
        form->addPhoto(photo(Qt::yellow));
        form->addPhoto(photo(Qt::black));
        form->addPhoto(photo(Qt::white)); // a fifth is not taken
        QCOMPARE(form->imageArray().size(), 4);
        QVERIFY(!add->isVisible());
        QCOMPARE(visibleDeletes(), 4);
        grabForEyes(&f.window, u"feedback-%1"_s.arg(width));
        // A tapped photo opens full screen with that photo.
        FINGER_TAP(form->findChild<QWidget *>(u"photoView0"_s));
        auto *viewer = qobject_cast<PhotoShowViewController *>(form->navigationController()->topViewController());
        QVERIFY(viewer);
        // Red was added first and outlived the deletion, so it is still in slot 0; one pixel is
        // enough to recognise a flat picture.
        QCOMPARE(viewer->photoImage().pixelColor(0, 0), QColor(Qt::red));
    }

    // A camera's photo is taken too, scaled down to the app's decode bound, never refused;
    // a file that is no picture is.
    void pickedPhotoIsNotCropped_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QSize>("taken"); // invalid: refused
        QByteArray small;
        QBuffer buffer(&small);
        // The picture is encoded to PNG in memory, so this row goes through real decoding like the
        // others.
        QVERIFY(buffer.open(QIODevice::WriteOnly) && photo(Qt::red).save(&buffer, "PNG"));
        QTest::newRow("a small photo") << small << QSize(40, 30);
        // 8000 x 6000 is 48 million pixels. The expected size is the shared constant for a
        // scaled-down camera photo, not the file's own size.
        QTest::newRow("a 48 MP camera photo") << TestPictures::flatJpeg(QSize(8000, 6000), Qt::red) << CameraPhoto::kTaken;
        // A default QSize is invalid, which the test reads as "expect a refusal".
        QTest::newRow("no picture") << QByteArray("\xff\xd8\xff\xe0 cut short") << QSize();
    }
    void pickedPhotoIsNotCropped()
    {
        QFETCH(QByteArray, file);
        QFETCH(QSize, taken);
        ScreenFixture f;
        QVERIFY(f.start());
        FeedBackViewController *form = open(f);
        // Made before the button is pressed and alive until the test ends, because the picture is
        // read only after the sheet's choice.
        const CameraPhoto chosen(file);
        form->addPhotoBtnClicked();
        auto *sheet = f.window.findChild<ActionSheet *>(u"photoSheet"_s);
        QVERIFY(sheet);
        sheet->clickButton(0);
        if (!taken.isValid()) {
            // The refusal arrives later than the click, so the toast is polled; once it is there,
            // the photo row must still be empty.
            QTRY_COMPARE(f.toast(), u"无法读取该图片"_s);
            QVERIFY(form->imageArray().isEmpty());
            return;
        }
        // Decoding the 48-million-pixel picture can take far longer than the usual wait, hence the
        // limit of 30 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(form->imageArray().size(), 1, 30000);
        QCOMPARE(form->imageArray().first().size(), taken);
        QVERIFY(f.toast().isEmpty());
    }

    void sendings_data()
    {
        QTest::addColumn<QList<int>>("order");        // post indexes in answer order (0 = the text)
        QTest::addColumn<QList<bool>>("failed");      // per post index
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("popped");
        QTest::addColumn<int>("photosLeft");
        QTest::newRow("text only") << QList<int>{0} << QList<bool>{false} << "内容反馈成功！" << true << 0;
        QTest::newRow("text refused") << QList<int>{0} << QList<bool>{true} << "内容反馈失败！" << false << 0;
        // The text is answered between the two photos. With photos in the sending, the closing
        // notice speaks of the photos, whichever answer comes last.
        QTest::newRow("all delivered") << QList<int>{2, 0, 1} << QList<bool>{false, false, false} << "图片反馈成功！"
                                       << true << 0;
        // Whatever arrives last, an unsent photo keeps the form open with it.
        QTest::newRow("a photo fails first") << QList<int>{0, 1, 2} << QList<bool>{false, true, false}
                                             << "图片反馈失败！" << false << 1;
        QTest::newRow("a photo fails last") << QList<int>{0, 2, 1} << QList<bool>{false, true, false}
                                            << "图片反馈失败！" << false << 1;
        // Both photos are delivered and leave the form, but the refused text stays, so the notice
        // names the text and the form remains open.
        QTest::newRow("the text fails, photos delivered") << QList<int>{1, 2, 0} << QList<bool>{true, false, false}
                                                          << "内容反馈失败！" << false << 0;
    }
    void sendings()
    {
        QFETCH(QList<int>, order);
        QFETCH(QList<bool>, failed);
        QFETCH(QString, notice);
        QFETCH(bool, popped);
        QFETCH(int, photosLeft);
        ScreenFixture f;
        QVERIFY(f.start());
        FeedBackViewController *form = open(f);
        write(form, u"计步不准"_s);
        // Index 0 of the failed list stands for the text, so photos start at 1: a list of three
        // means a text, a red and a blue photo.
        for (int i = 1; i < failed.size(); ++i)
            form->addPhoto(photo(i == 1 ? Qt::red : Qt::blue));
        form->submitFeedContent();
        // Everything is posted at once, before any answer; the answers can therefore come back in
        // any order.
        QCOMPARE(m_kit->posts.size(), failed.size());
        QVERIFY(f.loading());
        for (int index : order)
            m_kit->answer(index, failed.at(index) ? u"network"_s : QString());
        QVERIFY(!f.loading());
        QCOMPARE(f.toast(), notice);
        // The pointer is only compared, never followed, as a popped form may be on its way to
        // deletion. The early return keeps the later lines from using it.
        QCOMPARE(f.top() != form, popped);
        if (popped)
            return;
        QCOMPARE(form->imageArray().size(), photosLeft);
        const QString textLeft = form->findChild<FQPlaceHolderTextView *>(u"contentTextView"_s)->toPlainText();
        // An accepted text is cleared from the box and a refused one stays for another try.
        QCOMPARE(textLeft.isEmpty(), !failed.first());

        // Again: only what is left goes; an accepted text is not sent twice.
        const qsizetype before = m_kit->posts.size();
        form->submitFeedContent();
        const QList<RecordingFeedbackKit::Post> again = m_kit->posts.mid(before);
        // For "a photo fails first" this is 0 + 1 = 1, and for "text refused" it is 1 + 0 = 1.
        QCOMPARE(again.size(), (failed.first() ? 1 : 0) + photosLeft);
        for (qsizetype i = 0; i < again.size(); ++i)
            m_kit->answer(int(before + i));
        QCOMPARE(f.top() != form, true);
    }

    // After a sending whose text went and whose photo failed, the member tries again.
    void retryAfterTheTextWasAccepted_data()
    {
        QTest::addColumn<bool>("deletePhoto");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QList<QVariantMap>>("posted");
        QTest::addColumn<QString>("notice");
        // The message expected for the failed photo. Maps compare by value and images by content,
        // so a freshly made red picture matches the one the form sends.
        const QVariantMap picture{{u"media_image"_s, photo(Qt::red)}};
        QTest::newRow("only the photo again") << false << "" << QList<QVariantMap>{picture} << "图片反馈成功！";
        // The accepted text has left the box and the photo is deleted, so this is an empty form
        // again and gets the same refusal as one never filled in.
        QTest::newRow("photo removed, nothing left") << true << "" << QList<QVariantMap>{} << "评论内容不能为空！";
        QTest::newRow("a new text, photo removed")
            << true << "also slow" << QList<QVariantMap>{{{u"content"_s, u"also slow"_s}}} << "内容反馈成功！";
        // The text is expected ahead of the photo, the same order as in a first sending.
        QTest::newRow("a new text and the photo")
            << false << "also slow" << QList<QVariantMap>{{{u"content"_s, u"also slow"_s}}, picture} << "图片反馈成功！";
    }
    void retryAfterTheTextWasAccepted()
    {
        QFETCH(bool, deletePhoto);
        QFETCH(QString, newText);
        QFETCH(QList<QVariantMap>, posted);
        QFETCH(QString, notice);
        ScreenFixture f;
        QVERIFY(f.start());
        FeedBackViewController *form = open(f);
        write(form, u"计步不准"_s);
        form->addPhoto(photo(Qt::red));
        f.click("submitButton");
        QCOMPARE(m_kit->posts.size(), 2);
        // The text is accepted and the photo refused, which leaves the form open with an empty box
        // and one photo.
        m_kit->answer(0);
        m_kit->answer(1, u"network"_s);
        QCOMPARE(f.toast(), u"图片反馈失败！"_s);

        if (deletePhoto)
            f.click("firstDeleteBtn");
        auto *textView = form->findChild<FQPlaceHolderTextView *>(u"contentTextView"_s);
        textView->setFocus();
        // Typed by key into the emptied box, so the new text is the box's whole content. An empty
        // newText types nothing.
        QTest::keyClicks(textView, newText);
        f.click("submitButton");
        QList<QVariantMap> sent;
        // Posts 0 and 1 belong to the first sending, so the retry starts at index 2.
        for (qsizetype i = 2; i < m_kit->posts.size(); ++i)
            sent << m_kit->posts.at(i).message;
        QCOMPARE(sent, posted);
        for (qsizetype i = 2; i < m_kit->posts.size(); ++i)
            m_kit->answer(int(i));
        // The loading view never outlives the sending, and the notice tells what went.
        QVERIFY(!f.loading());
        QCOMPARE(f.toast(), notice);
        // The form is still on top only where the retry posted nothing; otherwise its delivery
        // closes it.
        QCOMPARE(f.top() == form, posted.isEmpty());
    }

    void changeNumberComesBackWithTheKeyboard()
    {
        ScreenFixture f;
        QVERIFY(f.start());
        signInWalker(u"13900001111"_s);
        FeedBackViewController *form = open(f);
        // Keyboard focus works only in an active window, and hasFocus() below would fail without
        // this wait.
        QVERIFY(QTest::qWaitForWindowActive(&f.window, int(TestWait::kTimeout.count())));
        auto *change = form->findChild<QPushButton *>(u"telephoneBtn"_s);
        auto *number = form->findChild<QLineEdit *>(u"telephoneTextField"_s);
        f.click("telephoneBtn");
        QVERIFY(number->hasFocus());
        QVERIFY(!change->isVisible());
        QTest::keyClicks(number, u"2"_s);
        QVERIFY(!change->isVisible());
        // A tap on the form puts the keyboard away; the next field that takes it brings the button back.
        QTest::mouseClick(form->findChild<QWidget *>(u"formView"_s), Qt::LeftButton, {}, QPoint(5, 420));
        QVERIFY(!number->hasFocus());
        // A text view is a scroll area and receives its mouse events on the viewport, so the tap
        // is aimed there.
        FINGER_TAP(form->findChild<FQPlaceHolderTextView *>(u"contentTextView"_s)->viewport());
        QVERIFY(change->isVisible());
    }

    void smallScreenRaisesTheForm_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("raised");     // for the keyboard
        QTest::addColumn<int>("timeRaised"); // for the time's wheels
        // The wheels' figures follow the sum in happenTimeWheels_data(): 402 - 220 = 182 here and
        // 402 - 308 = 94 for 568. The keyboard's rise is a separate figure per height.
        QTest::newRow("480") << 480 << -200 << -182;
        QTest::newRow("568") << 568 << -150 << -94;
        QTest::newRow("667 never moves") << 667 << 0 << 0;
    }
    void smallScreenRaisesTheForm()
    {
        QFETCH(int, height);
        QFETCH(int, raised);
        QFETCH(int, timeRaised);
        ScreenFixture f;
        QVERIFY(f.start());
        FeedBackViewController *form = open(f, QSize(320, height));
        form->onChangeTelephoneBtnClicked();
        QTRY_COMPARE(form->formTop(), raised);
        // Ending the input brings the form back to 0, so the next move starts from rest.
        form->tapHandle();
        QTRY_COMPARE(form->formTop(), 0);
        form->onHappenTimeClicked();
        QTRY_COMPARE(form->formTop(), timeRaised);
        // From the keyboard's height straight to the wheels': the last move wins.
        form->onChangeTelephoneBtnClicked();
        form->onHappenTimeClicked();
        // The form must be checked only after the slides are over. Polling formTop() alone could
        // succeed in passing while an older slide was still running and about to move the form
        // elsewhere.
        QTRY_VERIFY_WITH_TIMEOUT(form->findChildren<QPropertyAnimation *>().isEmpty(), 30000); // the slides ended
        QCOMPARE(form->formTop(), timeRaised);
    }

    void defaultKitDeliversLater()
    {
        // Without a set instance, instance() falls back to the default kit, which is the one
        // tested here.
        FeedbackKit::setInstance(nullptr);
        bool done = false;
        // Starts with a non-empty value, so the empty string at the end proves that the completion
        // wrote it.
        QString error = u"unset"_s;
        FeedbackKit::instance().postMessage({{u"media_image"_s, photo(Qt::red)}}, nullptr, [&](const QString &e) {
            done = true;
            error = e;
        });
        // The completion must not run inside postMessage(): a caller may finish its own work first
        // and get the answer from the event loop.
        QVERIFY(!done);
        QTRY_VERIFY(done);
        QVERIFY(error.isEmpty());
        FeedbackKit::setInstance(m_kit);
    }
};

} // namespace

// The class with Q_OBJECT is defined in this source file, so its moc output is included below;
// without it the meta-object code would be missing at link time.
KORVANE_TEST_MAIN(TestFeedBackViewController)
#include "tst_feedbackviewcontroller.moc"
