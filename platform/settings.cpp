#include "settings.h"

#include "backgroundwork.h"
#include "datapaths.h"
#include "clock.h"
#include "documents.h"
#include "scratchfolder.h"
#include "timer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QList>
#include <QPointer>
#include <QSettings>
#include <QTemporaryFile>

#include <algorithm>
#include <limits>
#include <optional>

namespace {
// Every settings object alive, for releaseWrites(), and whether writes are held. Declared
// before the shared objects, so it outlives them when the program ends.
QList<Settings *> s_live;
bool s_held = false;
// What waits for the held writes' release, each with its context.
QList<std::pair<QPointer<QObject>, std::function<void()>>> s_whenReleased;
std::unique_ptr<Settings> s_standard;
std::unique_ptr<Settings> s_group;

constexpr qint64 kMaxSettingsSize = Settings::kMaxFileSize;

// QSettings opens its file by name, whenever it likes, and would wait without end on a
// FIFO put there after any look at it. So it works on a private copy: the real file is
// only read through a checked, non-blocking open (anything else in its place is moved
// aside, and the settings start with their defaults) and only ever replaced whole. The copy
// and the lock QSettings takes beside it are in the process's own folder, where no other
// account can make that lock first and hold the write for ever.
std::unique_ptr<QTemporaryFile> makeScratch(const ScratchFolder *folder, const QByteArray &contents)
{
    if (!folder)
        return nullptr;
    auto scratch = std::make_unique<QTemporaryFile>(folder->path() + QStringLiteral("/settings-XXXXXX.ini"));
    if (!scratch->open() || scratch->write(contents) != contents.size() || !scratch->flush())
        return nullptr;
    scratch->close();
    return scratch;
}

// QSettings treats '/' as a group separator and '\\' specially; keys of the app
// are plain texts, so those two characters are escaped.
QString storedKey(const QString &key)
{
    QString k = key;
    k.replace(QLatin1Char('%'), QStringLiteral("%25"));
    k.replace(QLatin1Char('/'), QStringLiteral("%2F"));
    k.replace(QLatin1Char('\\'), QStringLiteral("%5C"));
    return k;
}
} // namespace

// QSettings writes on its own when the event loop next runs; that write takes the
// checked path of Settings::sync() instead.
class Settings::SyncGuard final : public QObject
{
public:
    explicit SyncGuard(Settings *owner)
        : m_owner(owner)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::UpdateRequest)
            return QObject::eventFilter(watched, event);
        m_owner->m_writeAsked = false;
        m_owner->syncSoon();
        return true;
    }

public:
    Settings *owner() const { return m_owner; }

private:
    Settings *m_owner;
};

Settings::Settings(const QString &filePath)
    : m_filePath(filePath)
    , m_stored(Documents::readFile(filePath, kMaxSettingsSize).value_or(QByteArray()))
    , m_scratchFolder(ScratchFolder::acquire())
    , m_scratch(makeScratch(m_scratchFolder.get(), m_stored))
    , m_guard(std::make_unique<SyncGuard>(this))
{
    if (!m_scratch)
        qWarning("settings: no private copy of %s can be made; they are not kept", qPrintable(filePath));
    m_settings = m_scratch ? std::make_unique<QSettings>(m_scratch->fileName(), QSettings::IniFormat)
                           : std::make_unique<QSettings>(QString(), QSettings::IniFormat);
    m_settings->installEventFilter(m_guard.get());
    s_live.append(this);
}

Settings::~Settings()
{
    s_live.removeOne(this);
    BackgroundWork::supersedeWrites(m_filePath);
    write();
}

Settings &Settings::standard()
{
    if (!s_standard)
        s_standard = std::make_unique<Settings>(DataPaths::root() + QStringLiteral("/settings.ini"));
    return *s_standard;
}

Settings &Settings::group()
{
    if (!s_group) {
        s_group = std::make_unique<Settings>(DataPaths::groupSettingsFile(QStringLiteral("group.com.tessaly.korvane")));
        s_group->setWriteGap(kGroupWriteGap);
        s_group->setQueuedWrites(true);
    }
    return *s_group;
}

void Settings::reset()
{
    s_standard.reset();
    s_group.reset();
}

bool Settings::contains(const QString &key) const
{
    return m_lazyInts.contains(key) || m_settings->contains(storedKey(key));
}

QVariant Settings::value(const QString &key) const
{
    // What QSettings gives back, in this process, for a value set as a whole number.
    if (const auto lazy = m_lazyInts.constFind(key); lazy != m_lazyInts.cend())
        return QVariant(*lazy);
    return m_settings->value(storedKey(key));
}

namespace {

// A value as the ini file gives it back in a new process: text. Reading the same
// text in every process keeps the getters alike whether or not the value was
// written by this one.
QString storedText(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return v.toString().trimmed();
}

std::optional<bool> yesNo(const QString &text)
{
    const QString s = text.toLower();
    if (s == QLatin1String("true") || s == QLatin1String("yes"))
        return true;
    if (s == QLatin1String("false") || s == QLatin1String("no"))
        return false;
    return std::nullopt;
}

} // namespace

bool Settings::boolValue(const QString &key, bool defaultValue) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return defaultValue;
    const QString s = storedText(v);
    if (const auto b = yesNo(s))
        return *b;
    if (s.isEmpty())
        return false;
    bool ok = false;
    const double d = s.toDouble(&ok);
    return ok ? d != 0 : defaultValue;
}

int Settings::intValue(const QString &key, int defaultValue) const
{
    const qint64 v = int64Value(key, defaultValue);
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

qint64 Settings::int64Value(const QString &key, qint64 defaultValue) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return defaultValue;
    const QString s = storedText(v);
    if (const auto b = yesNo(s))
        return *b ? 1 : 0;
    bool ok = false;
    const qint64 i = s.toLongLong(&ok);
    if (ok)
        return i;
    const double d = s.toDouble(&ok);
    // Out of range (or NaN) is no integer: the caller's default.
    if (!ok || !(d >= -9.2e18 && d <= 9.2e18))
        return defaultValue;
    return qint64(d);
}

double Settings::doubleValue(const QString &key, double defaultValue) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return defaultValue;
    const QString s = storedText(v);
    if (const auto b = yesNo(s))
        return *b ? 1 : 0;
    bool ok = false;
    const double d = s.toDouble(&ok);
    return ok ? d : defaultValue;
}

QString Settings::stringValue(const QString &key, const QString &defaultValue) const
{
    const QVariant v = value(key);
    return v.isValid() ? v.toString() : defaultValue;
}

QDateTime Settings::dateValue(const QString &key) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return {};
    bool ok = false;
    const qint64 ms = v.toString().toLongLong(&ok);
    return ok ? QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC) : QDateTime();
}

namespace {

// The text an ini file holds for a plain value (what a new process reads back); none for
// values it stores in an encoded form.
std::optional<QString> iniText(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
        return v.toString();
    default:
        return std::nullopt;
    }
}

bool sameStoredValue(const QVariant &current, const QVariant &value)
{
    if (!current.isValid())
        return false;
    if (current.typeId() == value.typeId() && current == value)
        return true;
    const auto currentText = iniText(current);
    const auto text = iniText(value);
    return currentText && text && *currentText == *text;
}

// The text QSettings' ini writer gives a value it writes as it is: an integer's digits.
// Other values (texts it may quote or escape, lists, variants) have none here.
std::optional<QByteArray> plainIniText(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QByteArray::number(v.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QByteArray::number(v.toULongLong());
    default:
        return std::nullopt;
    }
}

// A key QSettings writes unchanged, in its [General] section.
bool isPlainKey(const QString &key)
{
    if (key.isEmpty())
        return false;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'))
            return false;
    }
    return true;
}

// Gives @p key's line in the [General] section of the ini @p text the value @p value;
// false unless the key has exactly one line there.
bool replaceGeneralValue(QByteArray &text, QByteArrayView key, QByteArrayView value)
{
    qsizetype valueStart = -1;
    qsizetype valueEnd = -1;
    bool general = false;
    for (qsizetype pos = 0; pos < text.size();) {
        qsizetype end = text.indexOf('\n', pos);
        if (end < 0)
            end = text.size();
        const QByteArrayView line(text.constData() + pos, end - pos);
        if (line.startsWith('['))
            general = line == "[General]";
        else if (general && line.size() > key.size() && line.startsWith(key) && line.at(key.size()) == '=') {
            if (valueStart >= 0)
                return false;
            valueStart = pos + key.size() + 1;
            valueEnd = end;
        }
        pos = end + 1;
    }
    if (valueStart < 0)
        return false;
    text.replace(valueStart, valueEnd - valueStart, value);
    return true;
}

} // namespace

void Settings::setIntLazily(const QString &key, qint64 value)
{
    m_lazyInts.insert(key, value);
}

void Settings::applyLazyValues()
{
    if (m_lazyInts.isEmpty())
        return;
    // Set as they are written: they ask for no write of their own, which would come after
    // this one and open a gap that holds the next change back.
    const bool asked = std::exchange(m_writeAsked, true);
    const QHash<QString, qint64> lazy = std::exchange(m_lazyInts, {});
    for (auto it = lazy.cbegin(); it != lazy.cend(); ++it)
        setValue(it.key(), it.value());
    m_writeAsked = asked;
}

void Settings::setValue(const QString &key, const QVariant &value)
{
    m_lazyInts.remove(key);
    // Setting what is there already is no change: the next sync then leaves the file alone
    // rather than rewriting and flushing it to disk (the app does so at every start).
    const QString k = storedKey(key);
    if (sameStoredValue(m_settings->value(k), value))
        return;
    m_settings->setValue(k, value);
    changed(k, plainIniText(value));
}

void Settings::setDate(const QString &key, const QDateTime &value)
{
    // Milliseconds since the epoch: exact, zone-free and readable back in any process.
    setValue(key, QString::number(value.toMSecsSinceEpoch()));
}

void Settings::remove(const QString &key)
{
    m_lazyInts.remove(key);
    const QString k = storedKey(key);
    m_settings->remove(k);
    changed(k, std::nullopt);
}

void Settings::changed(const QString &storedKey, std::optional<QByteArray> text)
{
    if (text && isPlainKey(storedKey))
        m_edits.insert(storedKey, *text);
    else
        m_onlyEdits = false;
    // Within a write gap the gap's end writes what changed: a walk's steps then wake the
    // event loop for no write of their own.
    const bool gapWriteWaits = m_gapBehind && m_gapTimer && m_gapTimer->isValid();
    if (m_settingsBehind && !m_writeAsked && !gapWriteWaits) {
        m_writeAsked = true;
        QCoreApplication::postEvent(m_settings.get(), new QEvent(QEvent::UpdateRequest));
    }
}

bool Settings::sync()
{
    if (s_held)
        return true;
    m_gapBehind = false;
    m_lastWrite = Clock::current()->monotonicMSecs();
    // A write queued earlier must not land over this one.
    if (m_queuedWrites)
        BackgroundWork::supersedeWrites(m_filePath);
    return write();
}

bool Settings::syncSoon()
{
    if (s_held)
        return true;
    const qint64 now = Clock::current()->monotonicMSecs();
    const qint64 gapEnd = m_lastWrite.value_or(0) + m_writeGap.count();
    if (m_gapTimer && m_lastWrite && now < gapEnd) {
        // Armed once for the gap: the changes of a walk come many times a second.
        if (!m_gapBehind || !m_gapTimer->isValid())
            m_gapTimer->start(std::chrono::milliseconds(gapEnd - now), false);
        m_gapBehind = true;
        return true;
    }
    if (!m_queuedWrites)
        return sync();
    m_gapBehind = false;
    m_lastWrite = now;
    return write(true);
}

void Settings::setWriteGap(std::chrono::milliseconds gap)
{
    m_writeGap = gap;
    if (gap.count() <= 0) {
        m_gapTimer.reset();
        return;
    }
    if (!m_gapTimer) {
        m_gapTimer = std::make_unique<Timer>();
        // The gap only bounds how often the file is written: its write waits for a wake the
        // app has anyway (a walk's next batch of readings) rather than waking it alone.
        m_gapTimer->setSlack(kWriteGapSlack);
        QObject::connect(m_gapTimer.get(), &Timer::timeout, m_guard.get(), [this] {
            if (m_gapBehind && !s_held) {
                m_gapBehind = false;
                m_lastWrite = Clock::current()->monotonicMSecs();
                write(m_queuedWrites);
            }
        });
    }
}

void Settings::holdWrites()
{
    s_held = true;
}

void Settings::releaseWrites()
{
    if (!s_held)
        return;
    s_held = false;
    const auto waiting = std::exchange(s_whenReleased, {});
    for (const auto &[context, run] : waiting) {
        if (context)
            run();
    }
    for (Settings *settings : QList<Settings *>(s_live))
        settings->write();
}

void Settings::whenWritesReleased(QObject *context, std::function<void()> run)
{
    if (!s_held) {
        run();
        return;
    }
    s_whenReleased.append({context, std::move(run)});
}

void Settings::writeWaiting()
{
    for (Settings *settings : QList<Settings *>(s_live)) {
        if (settings->m_gapBehind)
            settings->sync();
    }
}

bool Settings::writesHeld()
{
    return s_held;
}

bool Settings::write(bool queued)
{
    applyLazyValues();
    // The widget's count changes at every step: such a change is made in the text last
    // written, without QSettings writing its private copy and that copy being read back.
    std::optional<QByteArray> contents = patchedText();
    const bool patched = contents.has_value();
    if (!patched)
        contents = settingsText();
    m_edits.clear();
    m_onlyEdits = true;
    if (!contents) {
        m_storedIsOwnText = false;
        return false;
    }
    // Something else in the file's place (a link, a FIFO) is moved aside and the file
    // written anew with every value; an unchanged file is left alone, so setting what is
    // there already costs no write.
    const bool changed = *contents != m_stored || m_queuedWriteFailed;
    if (queued) {
        m_queuedWriteFailed = false;
        m_stored = *contents;
        m_storedIsOwnText = true;
        m_settingsBehind = m_settingsBehind || patched;
        BackgroundWork::queueWrite(m_filePath, [path = m_filePath, text = *contents, changed,
                                                guard = QPointer<SyncGuard>(m_guard.get())] {
            const bool intact = Documents::checkFile(path, kMaxSettingsSize);
            if (intact && !changed && (text.isEmpty() || Documents::fileExists(path)))
                return;
            if (Documents::writeFileAtomic(path, text))
                return;
            MainQueue::async([guard] {
                if (guard) {
                    guard->owner()->m_queuedWriteFailed = true;
                    guard->owner()->m_storedIsOwnText = false;
                }
            });
        });
        return true;
    }
    const bool intact = Documents::checkFile(m_filePath, kMaxSettingsSize);
    if (!intact || changed || (!contents->isEmpty() && !Documents::fileExists(m_filePath))) {
        if (!Documents::writeFileAtomic(m_filePath, *contents)) {
            // What the file holds is unknown: the next write takes every value from QSettings.
            m_storedIsOwnText = false;
            return false;
        }
        m_stored = *contents;
        m_queuedWriteFailed = false;
    }
    m_storedIsOwnText = true;
    m_settingsBehind = m_settingsBehind || patched;
    return true;
}

std::optional<QByteArray> Settings::patchedText() const
{
    if (!m_storedIsOwnText || !m_onlyEdits)
        return std::nullopt;
    QByteArray text = m_stored;
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it) {
        if (!replaceGeneralValue(text, it.key().toLatin1(), it.value()))
            return std::nullopt;
    }
    return text;
}

std::optional<QByteArray> Settings::settingsText()
{
    m_settings->sync();
    m_settingsBehind = false;
    if (!m_scratch || m_settings->status() != QSettings::NoError)
        return std::nullopt;
    QFile scratch(m_scratch->fileName());
    if (!scratch.open(QIODevice::ReadOnly))
        return std::nullopt;
    return scratch.readAll();
}

QString Settings::filePath() const
{
    return m_filePath;
}
