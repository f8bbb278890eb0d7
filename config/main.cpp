#include "config/zaskcfg.h"
#include "console/run.h"

int main(int argc, char** argv) { return console::run_program(argc, argv, "ZASKCFG", zaskcfg::run); }
