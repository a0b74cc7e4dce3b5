#pragma once

#include <QObject>
#include <QString>

class Timer;

/// The 60 s verification-code countdown of the account screens.
///
/// One repeating 1 s Timer, parked in the far future while idle. start() makes
/// it due at once and sets the title "60s"; each tick takes one off ("59s" ...
/// "0s"); the tick after "0s" sets "重新发送", parks the timer and emits finished().
class CodeCountdown final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CodeCountdown)
public:
    explicit CodeCountdown(QObject *parent = nullptr);
    ~CodeCountdown() override;

    void start();
    bool isRunning() const { return m_running; }
    /// What the send button shows while counting ("60s" ... "0s") or after it ("重新发送").
    QString title() const { return m_title; }
    Timer *timer() const { return m_timer; }

    static QString resendTitle();

Q_SIGNALS:
    /// The title changed (every tick).
    void ticked(const QString &title);
    /// The countdown ended: the send button and the address field take touches again.
    void finished();

private:
    void timeDown();

    Timer *m_timer;
    QString m_title;
    bool m_running = false;
};
