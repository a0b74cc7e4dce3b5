#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

/// Opens the app with a URL. The real one starts korvane, which hands the URL to the
/// running app (bringing it to the front) or starts with it.
class HostAppOpener
{
public:
    virtual ~HostAppOpener() = default;
    virtual void open(const QString &url) = 0;
};

/// Starts a program with the URL as its one argument and watches how the start ends. One
/// the app refuses (status 73: its data folder cannot be used; 75: the app running on it did
/// not answer) is told to the member in a small window of the widget's, and the app is asked
/// for none of its own. The app that runs on outlives the widget.
class ProcessAppOpener final : public QObject, public HostAppOpener
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProcessAppOpener)
public:
    static constexpr int kDataFolderRefused = 73;
    static constexpr int kRunningAppBusy = 75;
    /// The variable that tells the app its starter tells the member of a refusal itself.
    static constexpr char kToldByStarterVariable[] = "KORVANE_REFUSAL_TOLD_BY_STARTER";

    /// @p program empty: korvane beside the widget's own executable. The window telling a
    /// refusal is shown over @p window (a window of its own when null).
    explicit ProcessAppOpener(const QString &program = {}, QWidget *window = nullptr);
    ~ProcessAppOpener() override;

    void open(const QString &url) override;
    QString program() const { return m_program; }

    /// What the member is told of a start that ended with @p status; empty when nothing.
    static QString refusalText(int status);

Q_SIGNALS:
    /// A start has ended with @p status (-1 when it did not start or crashed).
    void startEnded(int status);

private:
    void ended(int status);

    QString m_program;
    QPointer<QWidget> m_window;
};
