#include "fontwarmup.h"

#include "platform/backgroundwork.h"

#include <QFontDatabase>
#include <QGuiApplication>

FontWarmUp::FontWarmUp()
{
    Q_ASSERT(qGuiApp);
    m_thread = std::thread([] {
        BackgroundWork::probeHere(QLatin1StringView("font database"));
        // Every function of the font database may be called from any thread; the first one
        // reads the configuration and lists the fonts.
        (void)QFontDatabase::families();
    });
}

FontWarmUp::~FontWarmUp()
{
    wait();
}

void FontWarmUp::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}
