#pragma once

/// Registers the home screen's own pictures (resources/walking.qrc) and the competitions'
/// pictures its rank panel shares, once. Nothing else refers to a resource's code, so the
/// static app library would leave it out of the programs that link it.
void loadWalkingImages();
