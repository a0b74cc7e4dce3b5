#include "walkingimages.h"

#include "competitions/views/competitionimages.h"

#include <QtGlobal>

// Outside any namespace, as the resource's registration function is.
static void registerWalkingImages()
{
    Q_INIT_RESOURCE(walking);
}

void loadWalkingImages()
{
    static const bool loaded = [] {
        registerWalkingImages();
        loadCompetitionImages();
        return true;
    }();
    Q_UNUSED(loaded)
}
