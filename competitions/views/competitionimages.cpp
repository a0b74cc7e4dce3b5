#include "competitionimages.h"

#include <QtGlobal>

// Outside any namespace, as the resource's registration function is.
static void registerCompetitionImages()
{
    Q_INIT_RESOURCE(competitions);
}

void loadCompetitionImages()
{
    static const bool loaded = [] {
        registerCompetitionImages();
        return true;
    }();
    Q_UNUSED(loaded)
}
