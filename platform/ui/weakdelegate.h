#pragma once

#include <QObject>
#include <QPointer>

/// A delegate held without ownership. When the delegate is also a QObject it
/// reads as null once that object is gone, so a departed delegate is simply
/// not told.
template<typename T>
class WeakDelegate
{
public:
    WeakDelegate() = default;
    WeakDelegate(T *delegate) { set(delegate); } // NOLINT: converting on purpose

    void set(T *delegate)
    {
        m_delegate = delegate;
        m_life = dynamic_cast<QObject *>(delegate);
        m_tracked = !m_life.isNull();
    }
    T *get() const { return m_delegate && (!m_tracked || m_life) ? m_delegate : nullptr; }
    T *operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    T *m_delegate = nullptr;
    QPointer<QObject> m_life;
    bool m_tracked = false;
};
