#pragma once

/// A process-wide object with a default that tests (or main) may replace.
///
/// `class Foo : public ReplaceableInstance<Foo>` gives Foo::instance() (the installed
/// object, else a default-constructed Foo) and Foo::setInstance() (the caller keeps
/// ownership; nullptr restores the default).
template<typename T>
class ReplaceableInstance
{
public:
    static T &instance()
    {
        static T defaultInstance;
        return s_installed ? *s_installed : defaultInstance;
    }
    static void setInstance(T *installed) { s_installed = installed; }

private:
    static inline T *s_installed = nullptr;
};
