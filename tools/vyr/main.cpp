// vyr, the machine tool (see tools/vyr/vyr.h).
#include "tools/hostio/hostio.h"
#include "tools/vyr/vyr.h"

int main(int argc, char** argv) {
    return hostio::Main("vyr", [&] { return vyr::Main(argc, argv); });
}
