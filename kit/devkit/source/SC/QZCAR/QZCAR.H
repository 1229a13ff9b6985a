/* QZCAR.H - menu and help numbers of the QZCAR class. */
#define ID_SOUND_HORN   0x2001      /* the pop-up menu's item */
#define ID_CAR_HELP     100         /* the class's help panel in QZCAR.HLP */
