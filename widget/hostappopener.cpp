#include "hostappopener.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdio>

ProcessAppOpener::ProcessAppOpener(const QString &program, QWidget *window)
    : m_program(program.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/korvane") : program)
    , m_window(window)
{
}

ProcessAppOpener::~ProcessAppOpener() = default;

QString ProcessAppOpener::refusalText(int status)
{
    switch (status) {
    case kDataFolderRefused:
        return QStringLiteral("korvane 无法打开：它的数据文件夹不能使用。");
    case kRunningAppBusy:
        return QStringLiteral("korvane 已在运行，但没有回应，请稍后再试。");
    default:
        return {};
    }
}

void ProcessAppOpener::open(const QString &url)
{
    // No parent: a QProcess destroyed kills its program, and the app that runs on must outlive
    // the widget. It goes by itself once its program has ended.
    auto *process = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kToldByStarterVariable), QStringLiteral("1"));
    process->setProcessEnvironment(env);
    // Nothing is read from the app: its output goes where the widget's goes, no pipe to fill.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    connect(process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        ended(status == QProcess::NormalExit ? code : -1);
    });
    connect(process, &QProcess::errorOccurred, process, [this, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        std::fprintf(stderr, "glimmet: could not start %s\n", qPrintable(m_program));
        process->deleteLater();
        ended(-1);
    });
    // The URL goes as text: QUrl would lower-case the widget scheme's host ("action=...").
    process->start(m_program, {url});
}

void ProcessAppOpener::ended(int status)
{
    const QString text = refusalText(status);
    if (!text.isEmpty()) {
        auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Glimmet"), text, QMessageBox::Ok, m_window);
        box->setObjectName(QStringLiteral("appRefused"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    }
    Q_EMIT startEnded(status);
}

#include "moc_hostappopener.cpp"
