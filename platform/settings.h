#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QSettings;
class QTemporaryFile;
class ScratchFolder;
class Timer;

/// Key-value settings over an ini file, like the phone's standard settings.
///
/// An ini file gives every value back as text in a new process, so each getter
/// converts to the type the caller asks for; a missing key gives the default.
class Settings
{
    Q_DISABLE_COPY_MOVE(Settings)
public:
    explicit Settings(const QString &filePath);
    ~Settings();

    /// The app's standard settings (DataPaths::root()/settings.ini).
    static Settings &standard();
    /// The settings suite shared with the widget ("group.com.tessaly.korvane").
    static Settings &group();
    /// Drops the cached standard and group settings (tests call it after changing the data root).
    static void reset();

    bool contains(const QString &key) const;
    QVariant value(const QString &key) const;
    bool boolValue(const QString &key, bool defaultValue = false) const;
    int intValue(const QString &key, int defaultValue = 0) const;
    qint64 int64Value(const QString &key, qint64 defaultValue = 0) const;
    double doubleValue(const QString &key, double defaultValue = 0) const;
    QString stringValue(const QString &key, const QString &defaultValue = {}) const;
    /// A moment stored with setDate(); invalid when absent or unreadable.
    QDateTime dateValue(const QString &key) const;

    void setValue(const QString &key, const QVariant &value);
    void setBool(const QString &key, bool value) { setValue(key, value); }
    void setInt(const QString &key, qint64 value) { setValue(key, value); }
    void setString(const QString &key, const QString &value) { setValue(key, value); }
    /// As setInt(), for a figure that changes many times between two writes (the widget's
    /// count, at every step): it is read back at once, but only the last value set goes into
    /// the settings, when they are next written. Another set or a removal of the key replaces it.
    void setIntLazily(const QString &key, qint64 value);
    void setDate(const QString &key, const QDateTime &value);
    void remove(const QString &key);
    /// Writes pending changes to the file; false when the file could not be written.
    /// While writes are held, the changes stay pending (and readable here) and true is given.
    bool sync();
    /// As sync(), but within the write gap after a write the changes stay pending (true is
    /// given) and are written at its end. The changes' own write on the next event-loop
    /// pass is of this kind.
    bool syncSoon();
    /// The least time from a write to a syncSoon() write (none by default): a file changed
    /// many times a second is written once per gap.
    void setWriteGap(std::chrono::milliseconds gap);
    /// How long after a gap's end its write may wait for a wake the app has anyway.
    static constexpr std::chrono::milliseconds kWriteGapSlack{1000};
    /// The gap of the settings shared with the widget, whose count changes at every step.
    static constexpr std::chrono::milliseconds kGroupWriteGap{5000};
    /// The largest settings file read; a larger one is no file of ours (it is moved aside).
    static constexpr qint64 kMaxFileSize = 256 * 1024;
    /// Their gap while the app is in front: the widget is not on screen then (the app
    /// writes what waits at once when it leaves the front), so a walk need not wake the
    /// writer every few seconds for it.
    static constexpr std::chrono::milliseconds kGroupWriteGapInFront{60000};
    /// syncSoon() hands its write to the writing thread (BackgroundWork::queueWrite), so a
    /// caller on the UI thread never waits for the disk; sync() still writes at once, after
    /// the writes queued before it are dropped or done.
    void setQueuedWrites(bool queued) { m_queuedWrites = queued; }
    /// Writes at once what waits for the end of a write gap, in every settings file: the
    /// app calls it before it rests in the background or ends.
    static void writeWaiting();

    /// Holds every settings file's writes until releaseWrites(): the start holds them
    /// until its first frame is on screen. A settings object destroyed meanwhile still writes.
    static void holdWrites();
    /// Writes what was held, each file once, and lets later writes through at once.
    static void releaseWrites();
    static bool writesHeld();
    /// Runs @p run once the held writes are released (at once when none are held), unless
    /// @p context is gone by then: a change that waits for its write anyway need not be made,
    /// nor its file read, on the way to the first frame.
    static void whenWritesReleased(QObject *context, std::function<void()> run);

    QString filePath() const;

private:
    class SyncGuard;
    /// Writes the file here, or on the writing thread when @p queued.
    bool write(bool queued = false);
    /// Sets the values set lazily since the last write.
    void applyLazyValues();
    /// Notes a change made to m_settings (@p text: the value's line text when it has one).
    void changed(const QString &storedKey, std::optional<QByteArray> text);
    std::optional<QByteArray> patchedText() const;
    std::optional<QByteArray> settingsText();

    QString m_filePath;
    /// What the file held when read or last written.
    QByteArray m_stored;
    /// m_stored is the text QSettings itself wrote (or would write) for what it held then.
    bool m_storedIsOwnText = false;
    /// Since the last write, only values of keys m_stored has were changed, to these texts.
    QHash<QString, QByteArray> m_edits;
    /// The values set lazily and not yet set in m_settings, by the caller's key.
    QHash<QString, qint64> m_lazyInts;
    bool m_onlyEdits = true;
    /// A patched write left QSettings with changes it considers unwritten: it asks for no
    /// write of its own at the next change, so that change asks in its place.
    bool m_settingsBehind = false;
    bool m_writeAsked = false;
    /// The private copy QSettings works on (see settings.cpp), in a folder of the
    /// process's own; both outlive m_settings.
    std::shared_ptr<ScratchFolder> m_scratchFolder;
    std::unique_ptr<QTemporaryFile> m_scratch;
    std::unique_ptr<SyncGuard> m_guard;
    std::unique_ptr<QSettings> m_settings;
    std::chrono::milliseconds m_writeGap{0};
    /// The steady clock's reading (ms) when the file was last written, for the gap.
    std::optional<qint64> m_lastWrite;
    /// Ends the gap for a sync that came during it (null without a gap).
    std::unique_ptr<Timer> m_gapTimer;
    /// A sync came during the gap: the write is due at its end.
    bool m_gapBehind = false;
    bool m_queuedWrites = false;
    /// A queued write failed: what the file holds is unknown, so the next write goes to disk.
    bool m_queuedWriteFailed = false;
};
