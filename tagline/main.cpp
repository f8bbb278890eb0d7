#include "console/run.h"
#include "tagline/zasktag.h"

int main(int argc, char** argv) {
    return console::run_program(argc, argv, "ZASKTAG", [](console::Console& con) { tagline::ZaskTag(con).run(); });
}
