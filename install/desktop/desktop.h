// The desktop steps of an install's last pass, run on the transfer thread after the
// configuration update: the book catalogue and module placement, then the kit's folders and
// objects on the desktop. Neither takes anything or gives anything back; what fails is
// recorded in the groups' `failed` fields or reported by the step itself.
#pragma once

// Moves the book catalogue to the kit's root on every group's drive and places the modules
// that the ticked groups' catalogue rows need in the kit's DLL directory.
void PlaceModuleFiles();

// Creates the kit's folder, a folder per ticked group and the objects of its catalogue.
void CreateDesktopObjects();
