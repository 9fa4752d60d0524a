// Defines one global int, zero-initialised because of its static storage.
int x;
