/* FILEDLG.H - dialog and control numbers of the FILEDLG sample. */
#define IDD_DRIVEDLG    100
#define IDD_DRIVES      101
