/*
 * Defines the constructor and pulls in the header's moc output.
 */
#include "first.h"
First::First() = default;
#include "moc_first.cpp"
