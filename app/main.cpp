#include "run/startup.h"

int main(int argc, char** argv) { return qx_main(argc, argv); }
