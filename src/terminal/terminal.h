// The console on a real terminal, drawn through ncursesw: only the interactive program opens it,
// so that nothing else needs the terminal library.
#pragma once

namespace con {

// Opens the console: a terminal when standard input and output are terminals, else plain-text
// frames on standard output. A terminal smaller than 80 x 25 is refused: a one-line message on
// standard error and false.
bool open();

}  // namespace con
