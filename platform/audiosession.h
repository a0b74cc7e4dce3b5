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

    QString category() const { return m_category; }
    bool isActive() const { return m_active; }

private:
    QString m_category;
    bool m_active = false;
};
