/*
 * Makes one loopback certificate on first use and, on request, adds it to the process-wide default
 * TLS configuration that later connections start from.
 */
#include "testtls.h"

#include <QSslConfiguration>

const TestTls &TestTls::instance()
{
    static const TestTls tls;
    return tls;
}

TestTls::TestTls()
    : m_made(TestCertificate::make(QStringLiteral("127.0.0.1")))
{
}

void TestTls::trust() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(m_made.certificate);
    QSslConfiguration::setDefaultConfiguration(configuration);
}
