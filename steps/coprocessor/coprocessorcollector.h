#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

/// What a coprocessor collection shows on the home screen; every method may be left empty.
class CoprocessorFeedback
{
public:
    virtual ~CoprocessorFeedback() = default;
    /// A collection was asked for: today's count and its caption are shown (for a cloud member
    /// the band's icon instead of the caption) and the repeated-source notice hidden.
    virtual void motionCollectionAsked(bool cloudMember) { Q_UNUSED(cloudMember) }
    /// The service holds today's steps from another source: the notice replaces today's count.
    virtual void showRepeatedSourceNotice() {}
    /// The step-source title shows "手机计步".
    virtual void showPhoneCounterTitle() {}
    /// The coprocessor refused: the permission reminder is shown (one more each time).
    virtual void showHealthReminder() {}
    /// Every permission reminder goes.
    virtual void dismissHealthReminders() {}
    /// After a merge: the day pages are recomputed, then the day map uploaded.
    virtual void refreshThreeDataUI() {}
    virtual void uploadAction() {}
    /// A one-button ("确定") system alert without title.
    virtual void showAlert(const QString &title, const QString &message)
    {
        Q_UNUSED(title)
        Q_UNUSED(message)
    }
};

/// Asks the phone's motion coprocessor (Pedometer), half hour by half hour since the last
/// merge, for the day's running step totals and hands them to the step period store.
///
/// One chain runs at a time: a start while one runs is kept and runs once the chain ends.
class CoprocessorCollector final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CoprocessorCollector)
public:
    /// One record of the chain: {"date": "yyyy-MM-dd HH:mm:ss", "walkSteps": decimal text}.
    struct Record
    {
        QString date;
        qint64 walkSteps = 0;
    };

    /// @p systemVersion is the phone system's version text (its first character decides a rule
    /// of system 8); empty means this machine's.
    explicit CoprocessorCollector(CoprocessorFeedback *feedback, const QString &systemVersion = {},
                                  QObject *parent = nullptr);
    ~CoprocessorCollector() override;

    /// Starts a collection (or keeps one for after the running chain).
    void queryMotionStepData();
    /// After the store merged a batch ("healthkitDataWorkingDone").
    void healthDataUpdateDone();
    /// The reminder's buttons: the settings button only removes the reminders (there is no
    /// settings page to open here); ignoring also warns when no device is bound.
    void finishHealthGoSetBtnClicked();
    void finishHealthIgnoreBtnClicked();

    bool isCollecting() const { return m_collecting; }
    const QList<Record> &dataArray() const { return m_dataArray; }

    /// The end of @p date's half hour, or now when @p date is not before now.
    static QDateTime halfHourDate(const QDateTime &date);
    /// "yyyy-MM-dd HH:mm:ss" of @p date; a midnight is written as 2 s before.
    static QString stringWithDate(const QDateTime &date);
    /// The local midnight of @p date's day.
    static QDateTime zeroDate(const QDateTime &date);

Q_SIGNALS:
    /// A batch went to the store: its {"date", "walkSteps"} records, oldest first.
    void batchHandedOver(const QVariantList &records);

private:
    void repeatGetDataWithTimes(qint64 offset);
    void endChain();
    void chainEnded();

    CoprocessorFeedback *m_feedback;
    QString m_systemVersion;
    QList<Record> m_dataArray;
    bool m_collecting = false;
    bool m_again = false;
};
