#pragma once
// The start-up benchmark's mark: the benchmark starts the program with the
// write end of a pipe and VELTANE_STARTUP_MARK_FD naming it, and reads one
// line "menu" from the other end once the menu's first frame is out.
//
// Only such a pipe is used, and only one the process was given: the number
// is looked at before the program opens anything, so that the variable can
// never make the program write to, or close, a file or socket of its own.

#include <cstddef>

namespace StartupMark {

// At the very start of main: the descriptor the variable names when it is
// the write end of a pipe, kept from the program's children; -1 otherwise.
// The variable is removed either way. Later calls answer the first one's.
int TakeInherited();

// text as the variable gives it: the descriptor when it names one from 3 to
// 1024 that is a pipe (or FIFO) opened for writing only; -1 otherwise.
[[nodiscard]] int Accept(const char* text);

// What TakeInherited found: -1 before it ran or when nothing was given.
[[nodiscard]] int Descriptor();

// The long-game benchmark's read-out, on the benchmark's pipe (fd, as
// TakeInherited gave it): from now on each SIGUSR1 writes one line
//   live sprites S pictures P glpictures G textures T
// of the sprites, framework pictures, GL pictures and their GL textures
// alive at that moment, to a copy of that descriptor kept for the purpose;
// once nobody reads the pipe any more the signal does nothing. Without a
// pipe given the program never calls this and keeps the signal's default.
// False when the signal could not be taken.
bool AnswerLiveCounts(int fd);

// The line itself, as the signal writes it (written without allocating,
// so that a signal handler can make it); its length.
std::size_t LiveCountsLine(char* out, std::size_t size) noexcept;

}  // namespace StartupMark
