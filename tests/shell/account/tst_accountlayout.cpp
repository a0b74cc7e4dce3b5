#include "platform/config.h"
#include "platform/refresh/dragscrollview.h"
#include "shell/account/accountandsecurityviewcontroller.h"
#include "shell/account/bundlingphoneviewcontroller.h"
#include "shell/account/bundlingsunccessviewcontroller.h"
#include "shell/account/changepasswordviewcontroller.h"
#include "shell/account/changephoneviewcontroller.h"
#include "shell/account/changepsdsuccessviewcontroller.h"
#include "shell/account/checkphoneviewcontroller.h"
#include "shell/account/personinfoviewcontroller.h"
#include "shell/account/registerviewcontroller.h"
#include "shell/account/resetpasswordviewcontroller.h"
#include "shell/account/setnewpsdviewcontroller.h"
#include "shell/login/loginviewcontroller.h"
#include "shell/ui/textfieldlook.h"
#include "support/drawncolours.h"
#include "support/fieldlook.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include "screenfixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTextEdit>

#include <functional>

namespace {

using MakeScreen = std::function<ViewController *()>;

const QList<QPair<QString, MakeScreen>> &accountScreens()
{
    static const QList<QPair<QString, MakeScreen>> screens{
        {QStringLiteral("login"), [] { return new LoginViewController; }},
        {QStringLiteral("register"), [] { return new RegisterViewController; }},
        {QStringLiteral("reset-password"), [] { return new ResetPasswordViewController; }},
        {QStringLiteral("new-password"),
         [] { return new SetNewPsdViewController(QStringLiteral("phone"), QStringLiteral("1234"), QStringLiteral("13812345678")); }},
        {QStringLiteral("password-changed"), [] { return new ChangePsdSuccessViewController; }},
        {QStringLiteral("change-password"), [] { return new ChangePasswordViewController; }},
        {QStringLiteral("account-and-security"), [] { return new AccountAndSecurityViewController; }},
        {QStringLiteral("bound-phone"), [] { return new BundlingPhoneViewController; }},
        {QStringLiteral("check-phone"), [] { return new CheckPhoneViewController; }},
        {QStringLiteral("phone-bound"), [] { return new BundlingSunccessViewController(QStringLiteral("15912345678")); }},
        {QStringLiteral("change-phone"), [] { return new ChangePhoneViewController; }},
        {QStringLiteral("profile"), [] { return new PersonInfoViewController; }},
    };
    return screens;
}

/// What the member sees and touches: fields, buttons, switches, texts and pictures.
QList<QWidget *> controls(QWidget *screen)
{
    QList<QWidget *> shown;
    for (QWidget *w : screen->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(screen) || w->width() <= 1 || w->height() <= 1)
            continue;
        const auto *label = qobject_cast<QLabel *>(w);
        if (label && label->text().isEmpty() && label->pixmap().isNull())
            continue;
        if (label || qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractButton *>(w) || qobject_cast<QTextEdit *>(w))
            shown << w;
    }
    return shown;
}

/// A row drawn as a button may carry texts and fields on it, and an empty field may show
/// a prompt over it that lets touches through; any other overlap hides something.
bool overlapIsByDesign(QWidget *a, QWidget *b, const QRect &ra, const QRect &rb)
{
    const auto carries = [](QWidget *row, QWidget *on, const QRect &rowRect, const QRect &onRect) {
        if (qobject_cast<QPushButton *>(row) && !qobject_cast<QAbstractButton *>(on) && rowRect.contains(onRect))
            return true;
        const auto *field = qobject_cast<QLineEdit *>(row);
        return field && field->text().isEmpty() && qobject_cast<QLabel *>(on)
            && on->testAttribute(Qt::WA_TransparentForMouseEvents);
    };
    return carries(a, b, ra, rb) || carries(b, a, rb, ra);
}

bool insideScrollArea(QWidget *w, QWidget *screen)
{
    for (QWidget *p = w->parentWidget(); p && p != screen; p = p->parentWidget())
        if (qobject_cast<QScrollArea *>(p) || qobject_cast<DragScrollView *>(p))
            return true;
    return false;
}

} // namespace

/// The account screens at the widths the app supports: every control inside the
/// window and none over another; the text fields' insides.
class TestAccountLayout : public QObject
{
    Q_OBJECT
private:
    TestEnv m_env;

private Q_SLOTS:
    void init() { m_env.resetData(); }
    void cleanup() { Config::instance().setValue(QStringLiteral("ui/screenSize"), QString()); }

    void everyControlFitsAndNoneCoversAnother_data()
    {
        QTest::addColumn<QString>("screenSize");
        QTest::addColumn<int>("screen");
        for (const QString &size : {QStringLiteral("320x480"), QStringLiteral("320x568"), QStringLiteral("375x667"),
                                   QStringLiteral("414x736")})
            for (int i = 0; i < accountScreens().size(); ++i)
                QTest::addRow("%s %s", qPrintable(accountScreens().at(i).first), qPrintable(size)) << size << i;
    }

    void everyControlFitsAndNoneCoversAnother()
    {
        QFETCH(QString, screenSize);
        QFETCH(int, screen);
        Config::instance().setValue(QStringLiteral("ui/screenSize"), screenSize);
        ScreenFixture f;
        QVERIFY(f.start());
        signInWalker(QStringLiteral("13812345678"));
        ViewController *vc = accountScreens().at(screen).second();
        f.open(vc);
        QCOMPARE(vc->size(), f.window.size());
        grabForEyes(&f.window, QStringLiteral("%1-%2").arg(accountScreens().at(screen).first, screenSize));

        const QRect window = f.window.rect();
        const QList<QWidget *> shown = controls(vc);
        QVERIFY(!shown.isEmpty());
        QList<QRect> frames;
        int rightmost = 0;
        for (QWidget *w : shown) {
            const QRect r(w->mapTo(&f.window, QPoint(0, 0)), w->size());
            frames << r;
            rightmost = std::max(rightmost, r.right());
            const QString name = w->objectName() + QLatin1Char(' ') + QString::fromLatin1(w->metaObject()->className());
            QVERIFY2(r.left() >= 0 && r.right() <= window.right(), qPrintable(name + QStringLiteral(" runs off the side")));
            // A form in a scroll view may run below the window: it scrolls.
            if (!insideScrollArea(w, vc))
                QVERIFY2(r.top() >= 0 && r.bottom() <= window.bottom(), qPrintable(name + QStringLiteral(" runs off the bottom")));
        }
        // The form uses the width it has, on a wide screen too.
        QVERIFY2(rightmost >= window.right() - 40, qPrintable(QString::number(rightmost)));
        for (int i = 0; i < shown.size(); ++i)
            for (int j = i + 1; j < shown.size(); ++j)
                if (frames.at(i).intersects(frames.at(j)) && !shown.at(i)->isAncestorOf(shown.at(j))
                    && !shown.at(j)->isAncestorOf(shown.at(i)))
                    QVERIFY2(overlapIsByDesign(shown.at(i), shown.at(j), frames.at(i), frames.at(j)),
                             qPrintable(shown.at(i)->objectName() + QStringLiteral(" and ") + shown.at(j)->objectName()
                                        + QStringLiteral(" overlap")));
    }

    void registerMarksStayBesideTheirFields()
    {
        Config::instance().setValue(QStringLiteral("ui/screenSize"), QStringLiteral("320x568"));
        ScreenFixture f;
        QVERIFY(f.start());
        f.service.setReply(QStringLiteral("company_entry"), TestService::Reply::json({{"code", 1}}));
        f.open(new RegisterViewController);
        f.fillRegisterForm(QStringLiteral("0101234567"));
        f.click("commitButton");
        QVERIFY(f.waitFor(QStringLiteral("company_entry")));
        const QRect note = f.child<QTextEdit>("textView")->geometry();
        const std::pair<const char *, const char *> rows[] = {
            {"goverImage", "govermentname"}, {"areaImage", "area"}, {"contactImage", "contactName"}, {"phoneImage", "phone"}};
        for (const auto &[name, fieldName] : rows) {
            auto *mark = f.child<QLabel>(name);
            auto *field = f.child<QLineEdit>(fieldName);
            QVERIFY2(mark->isVisible(), name);
            QVERIFY2(f.window.rect().contains(mark->geometry()), name);
            // Each field spans the form's width, as the note below it does; its mark sits at
            // the row's right end, where the field's text never reaches.
            QCOMPARE(field->geometry().left(), note.left());
            QCOMPARE(field->geometry().right(), note.right());
            QVERIFY2(field->geometry().contains(mark->geometry()), name);
            QVERIFY2(mark->x() >= field->geometry().right() + 1 - field->textMargins().right(), name);
        }
        grabForEyes(&f.window, QStringLiteral("register-marks-320x568"));
    }

    void promptsAreInThePlaceholderGreyAndStaySoOnFocus()
    {
        ScreenFixture f;
        QVERIFY(f.start());
        signInWalker(QStringLiteral("13812345678"));
        const QColor grey = TextFieldLook::placeholderColour();
        QCOMPARE(grey, QColor(Qt::lightGray));
        // The darkest grey a field draws, on white as its form shows it (some are see-through).
        const auto promptGrey = [](QLineEdit *field) {
            QImage image(field->size(), QImage::Format_ARGB32);
            image.fill(Qt::white);
            field->render(&image);
            return DrawnColours::darkestIn(image, field->rect().adjusted(2, 2, -2, -2));
        };
        // The organisation form's plain fields, and the profile editor's, whose typed text has a colour.
        for (ViewController *screen : {static_cast<ViewController *>(new RegisterViewController),
                                       static_cast<ViewController *>(new PersonInfoViewController)}) {
            f.open(screen);
            const QList<QLineEdit *> fields = screen->findChildren<QLineEdit *>();
            QVERIFY(!fields.isEmpty());
            for (QLineEdit *field : fields) {
                if (field->width() <= 1 || !field->isVisibleTo(screen))
                    continue; // a hidden anchor for a picker, never shown
                field->ensurePolished();
                const QString name = field->objectName();
                // A field without a prompt of its own is given one: its typed text's colour
                // must not reach a prompt either. The prompt is read as drawn.
                field->clear();
                field->clearFocus(); // the caret is no prompt
                if (field->placeholderText().isEmpty())
                    field->setPlaceholderText(QStringLiteral("提示"));
                QVERIFY2(promptGrey(field) == qGray(grey.rgb()), qPrintable(name));
                const int size = field->font().pixelSize();
                field->setFocus();
                field->style()->unpolish(field);
                field->style()->polish(field);
                field->clearFocus(); // the caret is no prompt
                QVERIFY2(promptGrey(field) == qGray(grey.rgb()), qPrintable(name));
                QVERIFY2(field->font().pixelSize() == size, qPrintable(name));
            }
        }
    }

    // Every field of the forms has one look: its prompt inside its margin, the empty field's
    // caret just left of the prompt and on its line, and typed text where the prompt stood.
    void everyFieldHasOneLook_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<QString>("screenSize");
        for (const QString &size : {QStringLiteral("320x480"), QStringLiteral("375x667")})
            for (int i = 0; i < accountScreens().size(); ++i)
                QTest::addRow("%s %s", qPrintable(accountScreens().at(i).first), qPrintable(size)) << i << size;
    }
    void everyFieldHasOneLook()
    {
        QFETCH(int, screen);
        QFETCH(QString, screenSize);
        Config::instance().setValue(QStringLiteral("ui/screenSize"), screenSize);
        ScreenFixture f;
        QVERIFY(f.start());
        signInWalker(QStringLiteral("13812345678"));
        ViewController *vc = accountScreens().at(screen).second();
        f.open(vc);
        for (QLineEdit *field : vc->findChildren<QLineEdit *>()) {
            if (!field->isVisibleTo(vc) || !field->isEnabled() || field->isReadOnly() || field->placeholderText().isEmpty())
                continue;
            const QStringList faults = FieldLook::faults(field, field->echoMode() == QLineEdit::Normal);
            QVERIFY2(faults.isEmpty(), qPrintable(field->objectName() + QStringLiteral(": ") + faults.join(QStringLiteral("; "))));
        }
        if (screen == 1) { // the organisation application, whose fields the member met first
            f.child<QLineEdit>("govermentname")->setFocus();
            grabForEyes(&f.window, QStringLiteral("field-look-register-%1").arg(screenSize));
        }
    }

    void fieldTextKeepsOffTheEdgeAndLockedTextReadsAsText()
    {
        ScreenFixture f;
        QVERIFY(f.start());
        f.open(new ResetPasswordViewController);
        auto *address = f.child<QLineEdit>("phoneOrEmailTextField");
        auto *code = f.child<QLineEdit>("checkNumTextField");
        f.type("phoneOrEmailTextField", QStringLiteral("13812345678"));
        // The text starts a margin in from the field's left end, not at its very edge.
        address->setCursorPosition(0);
        const int textStart = address->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
        QVERIFY2(textStart >= 6, qPrintable(QString::number(textStart)));
        QVERIFY(!code->isEnabled()); // locked until a code is sent
        f.click("sendCheckNumBtn");
        QVERIFY(!address->isEnabled()); // locked while the code counts down
        QVERIFY(f.waitFor(QStringLiteral("send_code_sms")));
        grabForEyes(&f.window, QStringLiteral("reset-password-locked"));
        // Locked text is drawn dark, clearly apart from the light grey of a prompt.
        address->ensurePolished();
        const QPalette palette = address->palette();
        const QColor locked = palette.color(QPalette::Disabled, QPalette::Text);
        const qreal promptSeen = TextFieldLook::placeholderColour().lightness();
        QVERIFY2(locked.lightness() < 110, qPrintable(locked.name()));
        QVERIFY2(promptSeen - locked.lightness() > 40, qPrintable(QString::number(promptSeen) + locked.name()));
    }
};

KORVANE_TEST_MAIN(TestAccountLayout)
#include "tst_accountlayout.moc"
