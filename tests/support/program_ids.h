// The program's own resource and command ids (src/app/res/resource.h), for
// the platform's tests that use the program's resources: their include path
// has no folder of the program, so it is included here by its path.
#pragma once

#include KORVALITH_PROGRAM_IDS
