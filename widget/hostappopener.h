#pragma once

#include <QString>

/// Opens the app with a URL. The real one starts korvane, which hands the URL to the
/// running app (bringing it to the front) or starts with it.
class HostAppOpener
{
public:
    virtual ~HostAppOpener() = default;
    virtual void open(const QString &url) = 0;
};

/// Starts a program with the URL as its one argument, detached from the widget.
class ProcessAppOpener final : public HostAppOpener
{
public:
    /// @p program empty: korvane beside the widget's own executable.
    explicit ProcessAppOpener(const QString &program = {});

    void open(const QString &url) override;
    QString program() const { return m_program; }

private:
    QString m_program;
};
