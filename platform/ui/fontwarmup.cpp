#include "fontwarmup.h"

#include "platform/backgroundwork.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace FontWarmUp {

std::jthread begin()
{
    Q_ASSERT(qGuiApp);
    return std::jthread([] {
        BackgroundWork::probeHere(FontWarmUp::kLabel);
        // Every function of the font database may be called from any thread; the first one
        // reads the configuration and lists the fonts. The UI thread never waits for this
        // one: should it need a font first, it waits on the database's own lock.
        (void)QFontDatabase::families();
    });
}

} // namespace FontWarmUp
