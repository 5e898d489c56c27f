// The clock itself reads the system's: no breach.
double Monotonic() { ::clock_gettime(CLOCK_MONOTONIC, &ts); return 0; }
