// Defines a single global integer, zero at start, and no functions.
int korvaneBlelibPlaceholder = 0;
