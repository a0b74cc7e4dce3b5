#include "hostappopener.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>

ProcessAppOpener::ProcessAppOpener(const QString &program)
    : m_program(program.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/korvane") : program)
{
}

void ProcessAppOpener::open(const QString &url)
{
    // The URL goes as text: QUrl would lower-case the widget scheme's host ("action=...").
    if (!QProcess::startDetached(m_program, {url}))
        std::fprintf(stderr, "glimmet: could not start %s\n", qPrintable(m_program));
}
