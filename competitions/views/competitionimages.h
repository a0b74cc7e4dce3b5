#pragma once

/// Registers the competitions' own pictures (resources/competitions.qrc) once. Nothing
/// else refers to that resource's code, so the app library, being static, would leave
/// it out of the programs that link it; the screens that show them call this first.
void loadCompetitionImages();
