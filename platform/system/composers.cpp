/*
 * Two dialogs let the user edit a mail or a text message, then hand it as a mailto or sms URL to
 * whatever program SystemServices finds for it; a mail can also be kept as a draft file. The
 * widgets hold the only copy of the text, so setters fill them and getters, the draft and the URLs
 * read them afresh, with the user's edits included. Every button and the dialog's rejection end in
 * finishWith(), which reports one result per dialog through composeFinished. Neither dialog closes
 * itself after a button: that is left to whoever receives the signal.
 */
#include "composers.h"

#include "platform/documents.h"
#include "platform/system/systemservices.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QStringList splitRecipients(const QString &text)
{
    QStringList list;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // SkipEmptyParts drops only parts with no characters at all, so a blank one is caught
        // after trimming: "ann, ,bob," gives "ann" and "bob".
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            list << trimmed;
    }
    return list;
}

// scheme:recipient,recipient?key=value&key=value with every piece percent-encoded,
// so a subject or body can never add fields of its own.
QUrl composeUrl(const char *scheme, const QStringList &recipients, const QList<QPair<QByteArray, QString>> &fields)
{
    QByteArray text = QByteArray(scheme) + ':';
    QByteArrayList to;
    // '@' and '+' stay readable, but a comma inside a recipient becomes %2C, so only the commas of
    // the join below separate recipients.
    for (const QString &r : recipients)
        to << QUrl::toPercentEncoding(r, "@+");
    text += to.join(',');
    QByteArrayList query;
    // Keys go in unencoded and must be plain literals; a value such as "a&b" becomes "a%26b" and
    // stays one field.
    for (const auto &[key, value] : fields)
        query << key + '=' + QUrl::toPercentEncoding(value);
    if (!query.isEmpty())
        text += '?' + query.join('&');
    // The text is encoded already; parsing it as encoded keeps the escapes from being encoded a
    // second time.
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

// The button has no parent until assemble() puts its row into the dialog's layout, which gives it
// one.
QPushButton *addButton(QHBoxLayout *row, const QString &text, const char *name)
{
    auto *button = new QPushButton(text);
    button->setObjectName(QLatin1String(name));
    row->addWidget(button);
    return button;
}

void assemble(QDialog *dialog, QFormLayout *form, QPlainTextEdit *body, QHBoxLayout *buttons)
{
    auto *layout = new QVBoxLayout(dialog);
    layout->addLayout(form);
    // The stretch of 1 gives spare height to the body.
    layout->addWidget(body, 1);
    layout->addLayout(buttons);
}

} // namespace

MailComposer::MailComposer(QWidget *parent)
    : QDialog(parent)
    , m_to(new QLineEdit(this))
    , m_subject(new QLineEdit(this))
    , m_body(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("mailComposer"));
    setWindowTitle(QStringLiteral("写邮件"));
    m_to->setObjectName(QStringLiteral("toField"));
    m_subject->setObjectName(QStringLiteral("subjectField"));
    m_body->setObjectName(QStringLiteral("bodyField"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("收件人:"), m_to);
    form->addRow(QStringLiteral("主题:"), m_subject);
    auto *buttons = new QHBoxLayout;
    QPushButton *cancel = addButton(buttons, QStringLiteral("取消"), "cancelButton");
    buttons->addStretch();
    QPushButton *save = addButton(buttons, QStringLiteral("存草稿"), "saveButton");
    QPushButton *send = addButton(buttons, QStringLiteral("发送"), "sendButton");
    assemble(this, form, m_body, buttons);

    connect(cancel, &QPushButton::clicked, this, [this] { finishWith(Cancelled); });
    connect(save, &QPushButton::clicked, this, [this] {
        // One arg() call fills all three places in a single pass; with chained calls, a subject
        // containing "%3" would swallow the body.
        const QString draft = QStringLiteral("To: %1\nSubject: %2\n\n%3\n")
                                  .arg(toRecipients().join(QStringLiteral(", ")), subject(), messageBody());
        if (Documents::write(QStringLiteral("mailDraft.eml"), draft.toUtf8()))
            finishWith(Saved);
        else
            finishWith(Failed, QStringLiteral("draft not written"));
    });
    connect(send, &QPushButton::clicked, this, [this] {
        // Sent means only that the URL was accepted, not that the mail went out.
        if (SystemServices::instance().openUrl(mailtoUrl()))
            finishWith(Sent);
        else
            finishWith(Failed, QStringLiteral("no mail program took the mail"));
    });
    // Closing the window is a cancel.
    connect(this, &QDialog::rejected, this, [this] { finishWith(Cancelled); });
}

// splitRecipients() undoes this join, except that a recipient with a comma in it comes back as
// two.
void MailComposer::setToRecipients(const QStringList &recipients) { m_to->setText(recipients.join(QStringLiteral(", "))); }
void MailComposer::setSubject(const QString &subject) { m_subject->setText(subject); }
void MailComposer::setMessageBody(const QString &body) { m_body->setPlainText(body); }
QStringList MailComposer::toRecipients() const { return splitRecipients(m_to->text()); }
QString MailComposer::subject() const { return m_subject->text(); }
QString MailComposer::messageBody() const { return m_body->toPlainText(); }

QUrl MailComposer::mailtoUrl() const
{
    return composeUrl("mailto", toRecipients(), {{"subject", subject()}, {"body", messageBody()}});
}

void MailComposer::finishWith(int result, const QString &error)
{
    if (m_finished)
        return;
    // Set before the signal: a slot that calls reject() re-enters here through rejected, and would
    // otherwise report Cancelled after the real result.
    m_finished = true;
    Q_EMIT composeFinished(result, error);
}

MessageComposer::MessageComposer(QWidget *parent)
    : QDialog(parent)
    , m_to(new QLineEdit(this))
    , m_body(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("messageComposer"));
    setWindowTitle(QStringLiteral("新信息"));
    m_to->setObjectName(QStringLiteral("toField"));
    m_body->setObjectName(QStringLiteral("bodyField"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("收件人:"), m_to);
    auto *buttons = new QHBoxLayout;
    QPushButton *cancel = addButton(buttons, QStringLiteral("取消"), "cancelButton");
    buttons->addStretch();
    QPushButton *send = addButton(buttons, QStringLiteral("发送"), "sendButton");
    assemble(this, form, m_body, buttons);

    connect(cancel, &QPushButton::clicked, this, [this] { finishWith(Cancelled); });
    connect(send, &QPushButton::clicked, this,
            [this] { finishWith(SystemServices::instance().openUrl(smsUrl()) ? Sent : Failed); });
    connect(this, &QDialog::rejected, this, [this] { finishWith(Cancelled); });
}

void MessageComposer::setRecipients(const QStringList &recipients) { m_to->setText(recipients.join(QStringLiteral(", "))); }
void MessageComposer::setBody(const QString &body) { m_body->setPlainText(body); }
QStringList MessageComposer::recipients() const { return splitRecipients(m_to->text()); }
QString MessageComposer::body() const { return m_body->toPlainText(); }

QUrl MessageComposer::smsUrl() const
{
    // Recipients "123, 456" and the body "hi there" give sms:123,456?body=hi%20there.
    return composeUrl("sms", recipients(), {{"body", body()}});
}

void MessageComposer::finishWith(int result)
{
    if (m_finished)
        return;
    // As in the mail dialog, the flag must be up before a slot can reject the dialog.
    m_finished = true;
    Q_EMIT composeFinished(result);
}

#include "moc_composers.cpp"
