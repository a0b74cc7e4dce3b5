#pragma once

#include "replaceableinstance.h"

#include <QString>

/// The shared audio session. Nothing to set on Linux: it keeps what it was told.
class AudioSession : public ReplaceableInstance<AudioSession>
{
public:
    virtual ~AudioSession() = default;
    /// Sets the category ("playback", ...); false when refused.
    virtual bool setCategory(const QString &category) { m_category = category; return true; }
    virtual bool setActive(bool active) { m_active = active; return true; }
    /// Lets the app's sound mix with other apps' audio instead of silencing them.
    virtual bool setMixWithOthers(bool mix) { m_mixWithOthers = mix; return true; }

    QString category() const { return m_category; }
    bool isActive() const { return m_active; }
    bool mixesWithOthers() const { return m_mixWithOthers; }

private:
    QString m_category;
    bool m_active = false;
    bool m_mixWithOthers = false;
};
