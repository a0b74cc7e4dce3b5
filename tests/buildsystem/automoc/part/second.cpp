/*
 * Pulls in its moc output by bare name from a subdirectory.
 */
#include "second.h"
Second::Second() = default;
#include "moc_second.cpp"
