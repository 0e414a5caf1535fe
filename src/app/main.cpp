// nilora: the desktop program.

#include "run.h"

int main(int argc, char** argv) { return nilora::shell::run(argc, argv); }
