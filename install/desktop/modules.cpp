#include "install/desktop/desktop.h"

// The module placement arrives with the desktop catalogue; until then the step does nothing.
void PlaceModuleFiles() {}
