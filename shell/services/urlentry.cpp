/*
 * Picks the URLs out of the command line, claims the single instance with them, and routes them
 * once the launch is done. The URLs wait in m_launchUrls between start() and deliverLaunchUrls(),
 * and start() must come first.
 */
#include "urlentry.h"

#include "openurlrouter.h"

#include "platform/instance/singleinstance.h"

#include <QRegularExpression>

#include <cstdio>

UrlEntry::UrlEntry(QObject *parent)
    : QObject(parent)
{
}

UrlEntry::~UrlEntry() = default;

QStringList UrlEntry::urlsFromArguments(const QStringList &arguments)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    QStringList urls;
    for (const QString &argument : arguments.mid(1)) {
        if (!argument.startsWith(QLatin1Char('-')) && scheme.match(argument).hasMatch())
            urls << argument;
    }
    return urls;
}

UrlEntry::Start UrlEntry::start(const QStringList &arguments, const QString &instanceName)
{
    m_launchUrls = urlsFromArguments(arguments);
    m_instance = new SingleInstance(instanceName.isEmpty() ? SingleInstance::defaultName() : instanceName, this);
    switch (m_instance->claim(m_launchUrls)) {
    case SingleInstance::Claim::First:
        break;
    case SingleInstance::Claim::HandedOver:
        return Start::HandedOver;
    case SingleInstance::Claim::Busy:
        std::fprintf(stderr, "korvane: another korvane runs with this data folder but does not answer; "
                             "not starting a second one beside it\n");
        return Start::Busy;
    }
    // Connected just for the first instance, since the other outcomes have already returned.
    connect(m_instance, &SingleInstance::urlReceived, this, [](const QString &url) { OpenUrlRouter::openURL(url); });
    return Start::Run;
}

void UrlEntry::deliverLaunchUrls()
{
    // Emptied before routing, so a repeated call delivers nothing twice.
    const QStringList urls = std::exchange(m_launchUrls, {});
    for (const QString &url : urls)
        OpenUrlRouter::openURL(url);
}

#include "moc_urlentry.cpp"
