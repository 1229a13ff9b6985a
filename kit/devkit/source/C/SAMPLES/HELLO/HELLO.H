/* HELLO.H - resource numbers of the HELLO sample. */
#define ID_HELLO        1       /* the main window's icon */
#define ID_TITLE        10      /* texts */
#define ID_GREETING     11
