// vyr, the machine tool (see tools/vyr/vyr.h).
#include "tools/vyr/vyr.h"

int main(int argc, char** argv) { return vyr::Main(argc, argv); }
