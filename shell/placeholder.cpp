// Defines one global integer, initialised to zero, with external linkage.
int korvaneBlelibPlaceholder = 0;
