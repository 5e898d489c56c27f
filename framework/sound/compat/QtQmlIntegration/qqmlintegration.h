#pragma once
// Debian 12's headers of the toolkit's speech module include the QML
// integration header, which only the QML development package brings (a large
// one the program does not otherwise need). The speech class uses one marker
// from it, which only the toolkit's own build reads; for everyone else it
// stands for nothing.
#ifndef QML_ELEMENT
#define QML_ELEMENT
#endif
