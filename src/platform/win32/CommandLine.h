#pragma once
// The process's command line as one text: its arguments (argv[0] first) joined by single blanks,
// as the program splits it again on blanks. No quoting is added.

#include "Types.h"

LPSTR GetCommandLineA();
