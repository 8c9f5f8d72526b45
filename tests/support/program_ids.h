// The program's own resource and command ids (src/app/res/resource.h), for
// the platform's tests that use the program's resources. That header shares
// its name with the resource loader's (resource.h of the resources layer),
// so it is included here by its path.
#pragma once

#include KORVALITH_PROGRAM_IDS
