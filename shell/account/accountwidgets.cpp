/*
 * Builds the fields, buttons and labels of the account screens and keeps their enabled and
 * selected states in step. Positions are in the 375-point-wide design space, and each builder
 * gives its view a parent widget, which then owns it. The selected state lives in a dynamic
 * property that the main button's style sheet reads, so changes go through setSelected(). For a
 * verification code, a screen calls bindCountdown() once and startCountdown() for each run.
 */
#include "accountwidgets.h"

#include "shell/kit/codecountdown.h"
#include "shell/kit/inputviewhost.h"
#include "shell/ui/textfieldlook.h"
#include "platform/ui/shownlabel.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace AccountWidgets {

namespace {
constexpr int kMargin = 20;
// On the 375-point design width this gives 375 - 2 * 20 = 335.
constexpr int kWidth = Autoresizing::kDesignSize.width() - 2 * kMargin;
} // namespace

QLineEdit *field(QWidget *parent, const QString &objectName, const QString &prompt, int y, bool secret)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(prompt);
    edit->setGeometry(kMargin, y, kWidth, 44);
    Autoresizing::stretch(edit);
    // The text sits a margin in from the field's ends. A field locked while a code counts
    // down keeps its text dark on a tinted ground, so that it does not read as a prompt.
    edit->setStyleSheet(QStringLiteral(
        "QLineEdit { border: none; border-bottom: 1px solid #e5e5e5; padding: 0 10px; font-size: 15px;"
        " background: white; }"
        "QLineEdit:disabled { color: #333333; background: #f2f2f2; }"));
    TextFieldLook::apply(edit);
    if (secret)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QPushButton *mainButton(QWidget *parent, const QString &objectName, const QString &title, int y)
{
    auto *button = new QPushButton(title, parent);
    button->setObjectName(objectName);
    button->setGeometry(kMargin, y, kWidth, 44);
    Autoresizing::stretch(button);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: #b7e8ef; color: white; border: none; border-radius: 4px; font-size: 17px; }"
        "QPushButton[selected=\"true\"] { background: #20c1d7; }"));
    return button;
}

QPushButton *textButton(QWidget *parent, const QString &objectName, const QString &title, const QRect &frame,
                        Autoresizing::Flags resizing)
{
    auto *button = new QPushButton(title, parent);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setGeometry(frame);
    Autoresizing::setMask(button, resizing);
    button->setStyleSheet(QStringLiteral("QPushButton { color: #20c1d7; border: none; font-size: 14px; }"
                                         "QPushButton:disabled { color: #999999; }"));
    return button;
}

ShownLabel *label(QWidget *parent, const QString &objectName, const QString &text, const QRect &frame,
              Autoresizing::Flags resizing)
{
    auto *l = new ShownLabel(text, parent);
    l->setObjectName(objectName);
    l->setTextFormat(Qt::PlainText);
    l->setGeometry(frame);
    Autoresizing::setMask(l, resizing);
    return l;
}

QPushButton *sendCodeButton(QLineEdit *codeField)
{
    // The row is copied before the field shrinks, since the button is placed from the old right
    // end. A field at x 20, 335 wide, ends at 355: it shrinks to 230 (up to 250) and the button
    // takes 255 to 355, leaving a gap of 5. QRect::right() is one less than the real edge, hence
    // the + 1.
    const QRect row = codeField->geometry();
    codeField->resize(row.width() - 105, row.height());
    return textButton(codeField->parentWidget(), QStringLiteral("sendCheckNumBtn"), QStringLiteral("发送验证码"),
                      QRect(row.right() + 1 - 100, row.y(), 100, row.height()), Autoresizing::FlexibleLeftMargin);
}

QPushButton *header(QWidget *parent, const QString &title)
{
    // 70 + 235 / 2 = 187.5, the middle of the 375-wide design, so the title is centred on the
    // screen and clear of the back button, which ends at 60.
    auto *titleLabel = label(parent, QStringLiteral("titleLabel"), title, QRect(70, 20, 235, 44), Autoresizing::FlexibleWidth);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setStyleSheet(QStringLiteral("font-size: 18px; color: #333333;"));
    return textButton(parent, QStringLiteral("backButton"), QStringLiteral("返回"), QRect(0, 20, 60, 44));
}

void setSelected(QAbstractButton *button, bool selected)
{
    button->setProperty("selected", selected);
    // A property change alone does not make Qt evaluate the style sheet's selected rule again;
    // unpolishing and polishing does.
    button->style()->unpolish(button);
    button->style()->polish(button);
}

bool isSelected(const QAbstractButton *button)
{
    return button->property("selected").toBool();
}

void enableWhenFilled(QPushButton *button, const QList<QLineEdit *> &fields)
{
    // The update runs on textChanged only, so text already in a field at this call does not count
    // until some field changes.
    button->setEnabled(false);
    const auto update = [button, fields] {
        bool filled = true;
        for (QLineEdit *f : fields)
            filled = filled && !f->text().isEmpty();
        setSelected(button, filled);
        button->setEnabled(filled);
    };
    for (QLineEdit *f : fields)
        QObject::connect(f, &QLineEdit::textChanged, button, update);
}

void bindCountdown(CodeCountdown *countdown, QPushButton *sendButton, QLineEdit *addressField)
{
    QObject::connect(countdown, &CodeCountdown::ticked, sendButton, [sendButton](const QString &title) {
        sendButton->setText(title);
    });
    QObject::connect(countdown, &CodeCountdown::finished, sendButton, [sendButton, addressField] {
        addressField->setEnabled(true);
        setSelected(sendButton, false);
        sendButton->setEnabled(true);
    });
}

void startCountdown(CodeCountdown *countdown, QPushButton *sendButton, QLineEdit *addressField)
{
    // bindCountdown() must have joined the same three objects before, because its finished handler
    // is what unlocks the field and the button.
    addressField->setEnabled(false);
    sendButton->setEnabled(false);
    setSelected(sendButton, true);
    countdown->start();
}

void endEditing(QWidget *view)
{
    // isAncestorOf() is false for the view itself, so only focus inside it is cleared, and an
    // input elsewhere keeps its focus.
    if (QWidget *focus = QApplication::focusWidget(); focus && view->isAncestorOf(focus))
        focus->clearFocus();
    for (InputViewHost *host : view->findChildren<InputViewHost *>())
        host->endEditing();
}

} // namespace AccountWidgets
