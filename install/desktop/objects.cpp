#include "install/desktop/desktop.h"

// The desktop objects arrive with the desktop catalogue; until then the step does nothing.
void CreateDesktopObjects() {}
