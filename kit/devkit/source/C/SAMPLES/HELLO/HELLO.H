/* HELLO.H - resource numbers of the HELLO sample. */
#define ID_HELLO        1
#define IDS_TITLE       10
#define IDS_GREETING    11
