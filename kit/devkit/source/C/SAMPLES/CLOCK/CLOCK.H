/* CLOCK.H - resource numbers of the CLOCK sample. */
#define ID_CLOCK    1       /* the main window's icon */
#define ID_FACE     2       /* the clock face, BITMAPS\FACE.BMP */
