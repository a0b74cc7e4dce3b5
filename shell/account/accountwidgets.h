#pragma once

#include "platform/ui/autoresizing.h"
#include "platform/ui/shownlabel.h"

#include <QList>
#include <QRect>
#include <QString>

class CodeCountdown;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

/// Small builders and state helpers shared by the account screens.
///
/// The screens are placed in the coordinates of a 375 × 667 screen; each view says how
/// it follows other screen sizes (Autoresizing): the fields and main buttons keep
/// their side margins, and a builder given a frame takes the resizing flags with it.
namespace AccountWidgets {

/// A text field with a prompt, at @p y across the form, keeping 20-point margins.
QLineEdit *field(QWidget *parent, const QString &objectName, const QString &prompt, int y, bool secret = false);
/// The wide main button of a form, keeping 20-point margins.
QPushButton *mainButton(QWidget *parent, const QString &objectName, const QString &title, int y);
/// A plain text button.
QPushButton *textButton(QWidget *parent, const QString &objectName, const QString &title, const QRect &frame,
                        Autoresizing::Flags resizing = Autoresizing::None);
/// A static label (plain text).
ShownLabel *label(QWidget *parent, const QString &objectName, const QString &text, const QRect &frame,
              Autoresizing::Flags resizing = Autoresizing::None);
/// The "发送验证码" button at the right end of @p codeField's row; the field gives it room.
QPushButton *sendCodeButton(QLineEdit *codeField);
/// A "back" button at the top left and a title label across the top.
QPushButton *header(QWidget *parent, const QString &title);

/// The "selected" look of a button (kept as the dynamic property "selected").
void setSelected(QAbstractButton *button, bool selected);
bool isSelected(const QAbstractButton *button);

/// Makes @p button selected and able to take touches exactly while every field of
/// @p fields holds text (it starts without touches).
void enableWhenFilled(QPushButton *button, const QList<QLineEdit *> &fields);

/// Drives the send button and the address field from a verification-code countdown:
/// while it counts the button is selected, takes no touches and shows the seconds;
/// at the end it shows "重新发送" and both take touches again.
void bindCountdown(CodeCountdown *countdown, QPushButton *sendButton, QLineEdit *addressField);
/// A code was sent for the address: the address field and the send button take no
/// touches, the button is selected, and @p countdown starts.
void startCountdown(CodeCountdown *countdown, QPushButton *sendButton, QLineEdit *addressField);

/// Ends editing on @p view: the focused input and any open input view give up.
void endEditing(QWidget *view);

} // namespace AccountWidgets
