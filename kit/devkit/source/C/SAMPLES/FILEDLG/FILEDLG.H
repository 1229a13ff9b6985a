/* FILEDLG.H - dialog and control numbers of the FILEDLG sample. */
#define ID_DRIVE_DIALOG     100
#define ID_DRIVES           101     /* the drop-down list of drives */
