/* QZCAR.H - menu numbers of the QZCAR class. */
#define IDM_BEEPHORN    0x6500
