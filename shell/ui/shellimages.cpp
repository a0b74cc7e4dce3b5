/*
 * Runs the resource registration once, as a static local's initialiser.
 */
#include "shellimages.h"

#include <QtGlobal>

static int registerImages()
{
    Q_INIT_RESOURCE(images);
    return 0;
}

void ensureShellImages()
{
    [[maybe_unused]] static const int once = registerImages();
}
