#include "config/zaskcfg.h"
#include "console/run.h"

namespace {

constexpr char kUsage[] = R"usage(Usage: zaskcfg
       zaskcfg --help | --version

Asks for your name, whether zasktag is to add a brag line below the tagline
and how many lines your screen has, and writes the answers into zasktag.ini
in the current directory, the settings of zasktag. It draws an 80x25 text
screen in a terminal of at least 80x24 (row 25 stays empty). Other words on
the command line are ignored.

Files, in the current directory:
  zasktag.ini  replaced in one step once the third answer is given; until
               then it stays exactly as it was
  zasktag.$$$  the new zasktag.ini while it is being written
)usage";

}  // namespace

int main(int argc, char** argv) { return console::run_program(argc, argv, "ZASKCFG", kUsage, zaskcfg::run); }
