// The configurator: three questions, answered into zasktag.ini.
#pragma once

#include "console/console.h"

namespace zaskcfg {

// Runs the dialog; ends by throwing console::ProgramEnd.
[[noreturn]] void run(console::Console& con);

}  // namespace zaskcfg
