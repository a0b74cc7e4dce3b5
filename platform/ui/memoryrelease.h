#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <vector>

class Timer;

/// Gives back what screens out of sight hold once the app has rested a while after a screen
/// went out of sight (a tab left, a screen popped or dismissed): the caches that served them (decoded
/// pictures, the pixmap cache with the pictures of drop shadows), the heap's free pages (given
/// back as Heap::setUp() arranged), and the pages of the font files read for their glyphs. A screen shown again builds what it
/// needs again, as at its first showing.
class MemoryRelease final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemoryRelease)
public:
    /// How long the app rests after a screen went out of sight before the release.
    static constexpr std::chrono::seconds kDelay{10};

    static MemoryRelease &instance();

    /// Runs @p release at each release while @p owner lives.
    void onRelease(QObject *owner, std::function<void()> release);
    /// Releases kDelay from now (again from now when one is already due).
    void releaseSoon();
    /// Releases now; a release due is no longer.
    void release();
    /// The releases run so far.
    int releaseCount() const { return m_releases; }

private:
    MemoryRelease();
    ~MemoryRelease() override;

    struct Releaser {
        QPointer<QObject> owner; // null once gone, even while a release runs from a copy
        std::function<void()> release;
    };
    std::vector<Releaser> m_releasers;
    Timer *m_timer;
    int m_releases = 0;
};
