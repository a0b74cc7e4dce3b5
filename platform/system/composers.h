#pragma once

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

/// A small mail composer: recipients, subject and a plain-text body. "发送" hands
/// the mail to the desktop's mail program (a "mailto" address), "存草稿" keeps it
/// as the draft file "mailDraft.eml" in the Documents folder, "取消" drops it.
/// Each ends the dialog and emits composeFinished() once.
class MailComposer final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MailComposer)
public:
    enum Result { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };

    explicit MailComposer(QWidget *parent = nullptr);

    void setToRecipients(const QStringList &recipients);
    void setSubject(const QString &subject);
    void setMessageBody(const QString &body);

    QStringList toRecipients() const;
    QString subject() const;
    QString messageBody() const;
    /// The "mailto" address that sending hands on.
    QUrl mailtoUrl() const;

Q_SIGNALS:
    void composeFinished(int result, const QString &error);

private:
    void finishWith(int result, const QString &error = {});

    QLineEdit *m_to;
    QLineEdit *m_subject;
    QPlainTextEdit *m_body;
    bool m_finished = false;
};

/// A small text-message composer: recipients and a body. "发送" hands the message
/// to the desktop (an "sms" address), "取消" drops it; composeFinished() once.
class MessageComposer final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MessageComposer)
public:
    enum Result { Cancelled = 0, Sent = 1, Failed = 2 };

    explicit MessageComposer(QWidget *parent = nullptr);

    void setRecipients(const QStringList &recipients);
    void setBody(const QString &body);

    QStringList recipients() const;
    QString body() const;
    QUrl smsUrl() const;

Q_SIGNALS:
    void composeFinished(int result);

private:
    void finishWith(int result);

    QLineEdit *m_to;
    QPlainTextEdit *m_body;
    bool m_finished = false;
};
