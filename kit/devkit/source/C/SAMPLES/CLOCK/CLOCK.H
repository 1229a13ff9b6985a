/* CLOCK.H - resource numbers of the CLOCK sample. */
#define ID_CLOCK    1
#define ID_FACE     2
