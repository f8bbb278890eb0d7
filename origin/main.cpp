#include "console/run.h"
#include "origin/zaskline.h"

int main(int argc, char** argv) {
    return console::run_program(argc, argv, "ZASKLINE", [](console::Console& con) { origin::ZaskLine(con).run(); });
}
