/* FILEDLG.H - control numbers of the FILEDLG sample. */
#define ID_FILES            101     /* the drop-down list of files */
