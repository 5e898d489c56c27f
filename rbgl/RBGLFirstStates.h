#pragma once
// The drawing states the program's first screens (the loading screen and the
// menu) draw in, each drawn once as a small shape in whatever GL context is
// current, in the calling thread: a software GL driver generates code for
// each state the first time it is drawn and keeps it in its on-disk cache,
// where a later context finds it. Touches none of the library's own state
// (no context of the library need exist, and it may run on any thread); it
// leaves the context's state as the library sets up its own.

void RBGLDrawFirstStates();
