#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <map>
#include <optional>

class QJsonObject;
class ReplyValue;

/// One half hour of a day: named by its end as HHMM (30, 100, ..., 2400).
struct StepPeriod
{
    int section = 0;
    qint64 number = 0;
    /// Unix seconds of the last addition (the service's upload time in a rebuilt day).
    qint64 time = 0;
};

/// One calendar day of the store, owned by one step source.
struct StepDay
{
    /// "yyyyMMdd" in the device's calendar.
    QString date;
    /// The integer value of date, by which merges and totals find a day.
    int dayNumber = 0;
    /// The step source tag; empty (or absent) means nobody owns the day yet.
    QString source;
    bool hasSource = true;
    /// The sum of everything added, or the service's figure; never recomputed from the periods.
    qint64 total = 0;
    QList<StepPeriod> periods;
    /// Only in a day rebuilt from the service.
    std::optional<qint64> uploadTime;
    /// The steps the service holds for the day, as far as the app knows: its summary's hours,
    /// or an upload it accepted. The day is never uploaded below it.
    std::optional<qint64> serviceSteps;
    /// The service's own figures of the day by half hour, held while the member stays signed in:
    /// from its summary, its calendar day or an upload of the day it accepted. The day goes up
    /// only with them, each half hour the larger of the phone's figure and the service's; a day
    /// without them is asked for them first.
    std::optional<QMap<int, qint64>> serviceHours;
    /// The marks of the walked steps (KeptSteps::walked) added to the day: each batch is added
    /// once, however often its merge runs.
    QStringList carried;
};

/// A band sync's or a coprocessor collection's record: the day's running step count at a moment.
struct RunningTotal
{
    /// "yyyy-MM-dd HH:mm:ss", device time.
    QString date;
    qint64 walkSteps = 0;
};

/// The step period store: the member's steps of the last few days in half-hour sections,
/// each day owned by one step source, kept in "pedometerInfo.plist" (pretty JSON).
///
/// Days are the device's calendar days through Clock. Nothing here is thread-safe: the
/// store lives on the main thread.
class PedometerStore final
{
public:
    static QString fileName();
    /// The largest store file written or read. Seven days of half-hour periods take some
    /// 40 KB pretty-printed; a file beyond this is no store of ours and is put aside unread.
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
    /// The longest step source tag taken from the service, in UTF-8 bytes. The app's own
    /// tags have at most 52 ("IH-370D9C01BAD9-" and a device identifier).
    static constexpr qsizetype kMaxSourceBytes = 128;

    /// What a person can walk: about 20,000 steps an hour.
    static constexpr qint64 kMostStepsAnHour = 20000;
    /// How many days before today a day of a file may lie: a band sync reaches a week back, and
    /// days wait in the store, or kept for a member's next sign-in, while uploads fail.
    static constexpr int kOldestDayBack = 31;

    /// Whether @p tag names a step source of the app: the phone's counter ("ZRT-"), the
    /// coprocessor ("IH-"), a band ("VX-") or a cloud account ("XM-", "MS-", "JBQ-"), within
    /// kMaxSourceBytes. The empty tag is a day nobody owns.
    static bool isKnownSource(const QString &tag);
    /// Why @p day holds what no step source gives, or an empty text: its date is no real day
    /// within [@p earliestDay, @p latestDay] (yyyyMMdd), its tag is unknown, a figure is
    /// negative, a section names no half hour, or the steps by a section's end, or the day's
    /// total, are more than a person walks by then.
    static QString dayRefusal(const StepDay &day, int earliestDay, int latestDay);
    /// Reloads from the file: a day that fails a check or lies more than kOldestDayBack days before
    /// today is dropped alone, with a log line; a day ahead of today is kept. A missing file, or
    /// one emptied at a sign-out, gives an empty store; a file that does not parse, or whose
    /// "steps" is no list, is set aside whole ("<name>.refused") and gives an empty store.
    void load();
    /// Writes the store atomically, pretty-printed, or compact when that alone stays within
    /// kMaxFileBytes; false (the file as it was) when it could not be written or does not fit.
    bool save() const;
    /// Deletes the file; the store in memory is kept.
    static void removeFile();
    /// Empties the store in memory (no "steps" at all).
    void clear();

    /// The store in Qt's JSON types, as the file holds it.
    QJsonObject toJson() const;
    void setJson(const QJsonObject &store);
    QVariantMap toVariantMap() const;
    void setVariantMap(const QVariantMap &store);

    const QList<StepDay> &days() const { return m_days; }

    /// Adds one period record of @p steps between two "yyyy-MM-dd HH:mm:ss" texts; records that
    /// are negative, longer than 1800 s, cross midnight, are older than the day's last period or
    /// fall on a past day of another source are dropped. A record of @p tag on today of another
    /// source takes the day over and goes on from what it holds: the steps are added to its periods.
    void addStepPeriod(const QString &start, const QString &end, qint64 steps, const QString &tag);
    /// Books running totals: a day's owner adds the growth, any other source the whole count
    /// (which replaces today as it stands: the source counted the whole day itself).
    /// A band sync (a tag other than the coprocessor's) ignores its leading "23:59:59" records.
    void mergeRunningTotals(const QList<RunningTotal> &records, const QString &tag);

    /// The first day whose date has the integer value @p day (yyyyMMdd); nullptr when none.
    const StepDay *findDay(int day) const;
    /// The owner of @p moment's day; empty without a day.
    QString sourceForDate(const QDateTime &moment) const;
    /// The total of @p moment's day; 0 without a day.
    qint64 totalForDate(const QDateTime &moment) const;
    qint64 todayTotal() const;
    /// The total of the day holding @p moment less 28800 s (the home screen's day pages).
    qint64 totalNumberByDate(const QDateTime &moment) const;

    /// The upload form: "yyyy-MM-dd" -> {"hours": {"HHMM": steps}, "ds": tag}. Only days holding
    /// the service's figures (serviceHours) are in it, each half hour the larger of the phone's
    /// figure and the service's; a day with fewer steps than serviceSteps is left out: an upload
    /// never lowers a day.
    QJsonObject dayMap() const;
    /// The day map's compact JSON text, keys sorted ("{}" when empty).
    QString dayMapText() const;

    /// After the service accepted @p acceptedDayMap (the day map text that was sent): keeps
    /// today, yesterday and the day before, the newest day held and the two before it (a clock
    /// set back leaves its days as they were), and every older day the service does not hold as
    /// it stands now (booked or changed after that text was sent).
    void keepThreeDays(const QString &acceptedDayMap);
    /// Drops today's steps; what the service holds of today stays the day's floor.
    void dropToday();
    /// The days (yyyyMMdd) with steps to upload whose service figures the store does not hold:
    /// each goes up only once its calendar day is merged in (mergeServiceDay()).
    QList<int> daysAwaitingService() const;
    /// The steps of each day beyond what the service holds for it (its serviceSteps): the latest
    /// periods of the day, the one on the edge cut. Days with none are left out.
    QList<StepDay> unsentDays() const;
    /// Adds @p days' periods to the store's days of the same date (a section's steps to its
    /// period, the day's source becoming theirs), or as days of their own where the store has none.
    /// A day the two together take beyond what a person walks is the one that holds more, whole.
    /// An added day whose marks (carried) the store's day carries already adds nothing: applied
    /// twice, it gives the same day.
    void addDays(const QList<StepDay> &days);
    /// Merges the days the phone held for the member when they signed out into the service's
    /// days: each section takes the larger of the two figures, so steps the service booked from
    /// an upload whose answer was lost count once. A kept day the service's days lack is taken
    /// as it was, with what the service had accepted of it still its floor. A merged day beyond
    /// what a person walks is the one that holds more, whole.
    void mergeKeptDays(const QList<StepDay> &kept);
    /// Replaces the store with the service's "summary_day" reply; @p deviceType is the member's
    /// step source code (0 without a member), which decides whether today's day is kept.
    /// Taken at most: each of the three days once, a day whose source tag fits
    /// kMaxSourceBytes, and one period for each half hour of it. A day dayRefusal() refuses is
    /// not taken (written to the file, it would have the whole store set aside); its figure,
    /// within a day's walk, stays as the floor of a day of no source.
    /// Days ahead of today are no day of the summary's and are kept as they are. A summary day
    /// that cannot be read (see mergeServiceDay()) leaves that day without service figures; a
    /// day the reply does not name is one the service holds nothing of.
    void rebuildFromService(const ReplyValue &reply, int deviceType);
    /// The days "summary_day" answers for: today, yesterday and the day before (yyyyMMdd).
    static QList<int> summaryDays();
    /// Merges the service's own figures of @p day (yyyyMMdd; "calendar_day"'s "info") into the
    /// store as mergeKeptDays() does: each half hour the larger figure, the service's sum the
    /// day's floor, its half hours the day's service figures. False, the store as it was, when
    /// @p info cannot be read as a day (a key that is no "HHmm" half hour, a figure that is no
    /// whole number of steps, a "pace" its half hours do not make) or holds what no step source
    /// gives: such an answer is never read as a day the service holds nothing of.
    bool mergeServiceDay(int day, const ReplyValue &info);

private:
    struct Moment;
    /// One day of the day map: its source and steps by four-digit section.
    /// Sections in the order of their four-digit texts.
    struct SectionOrder
    {
        bool operator()(int a, int b) const;
    };
    struct MapDay
    {
        QString source;
        std::map<int, qint64, SectionOrder> hours;
    };
    QMap<QString, MapDay> mapDays() const;
    /// How a record of another source meets today: it goes on from the day, or replaces it.
    enum class Takeover
    {
        GoOn,
        Replace,
    };
    void addPeriod(const Moment &start, const Moment &end, qint64 steps, const QString &tag, int today, Takeover takeover);
    StepDay *findDay(int day);
    QList<StepDay> &stepsList();

    QList<StepDay> m_days;
    /// A store without "steps" is written back without it.
    bool m_hasSteps = false;
};
