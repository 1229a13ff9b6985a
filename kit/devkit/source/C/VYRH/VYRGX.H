/* VYRGX.H - the GX window system: windows, messages, drawing and dialogs.
 * Link with GX.LIB.
 *
 * A thread that shows windows connects once (GxConnect), defines the classes of its
 * windows, creates them and then runs the message loop until the quit message.  Every
 * class has a handler: a function that receives each message of its windows and
 * answers it, handing what it does not handle itself to GxDefaultHandler.
 */
#ifndef VYRGX_H
#define VYRGX_H

#include <vyrdef.h>

VYR_BEGIN_DECLARATIONS

VYR_HANDLE(VyrApp);         /* a thread's connection to GX, with its message queue */
VYR_HANDLE(VyrWindow);
VYR_HANDLE(VyrCanvas);      /* a window's drawing surface, from GxBeginDrawing */

typedef VyrUInt32 VyrMsgId;
typedef VyrUInt32 VyrParam;     /* a number, or two 16-bit halves (VYR_JOIN16) */
typedef VyrUInt32 VyrReply;
typedef VyrUInt32 VyrColour;    /* 0xRRGGBB */

/* Window coordinates are pixels from the bottom-left corner, y growing upwards.  The screen
 * shows them in character cells of 8 x 16 pixels: what is drawn lands on the cells it
 * covers. */
typedef struct VyrPoint { VyrInt32 x, y; } VyrPoint;
typedef struct VyrRect  { VyrInt32 left, bottom, right, top; } VyrRect;

typedef struct VyrMessage {
    VyrMsgId    id;
    VyrWindow   window;         /* the window the message is for */
    VyrParam    first;          /* meaning by message, below */
    VyrParam    second;
} VyrMessage;

typedef VyrReply (*VyrHandler)(VyrWindow window, const VyrMessage *message);

/* ---- Messages ------------------------------------------------------------------------
 *  message                  first                          second
 */
enum VyrMessageId {
    VYR_MSG_CREATED       = 0x0010, /* -                            -                      */
    VYR_MSG_DESTROYING    = 0x0011, /* -                            -                      */
    VYR_MSG_CLOSE         = 0x0012, /* -  (the user asks, or F3; the default quits)          */
    VYR_MSG_QUIT          = 0x0013, /* exit code                    -                      */
    VYR_MSG_PAINT         = 0x0020, /* -                            -                      */
    VYR_MSG_RESIZED       = 0x0021, /* new width                    new height             */
    VYR_MSG_KEY           = 0x0030, /* low 16: VyrKeyFlag bits      low 16: character,     */
                                    /*                              high 16: VyrVirtualKey */
    VYR_MSG_MOUSE_DOWN    = 0x0040, /* VYR_JOIN16(x, y)             button, 1 = left       */
    VYR_MSG_MOUSE_CLICK   = 0x0041, /* VYR_JOIN16(x, y)             button                 */
    VYR_MSG_COMMAND       = 0x0050, /* command: menu item, button   -                      */
    VYR_MSG_TICK          = 0x0060, /* timer number                 -                      */
    VYR_MSG_DIALOG_START  = 0x0070, /* -  (controls made, not yet shown)                   */
    VYR_MSG_PROGRAM_FIRST = 0x1000  /* first number a program may give its own messages    */
};

/* Flags in the low 16 bits of the first parameter of VYR_MSG_KEY. */
enum VyrKeyFlag {
    VYR_KEYFLAG_CHAR        = 0x0010,   /* the low 16 bits of second hold a character */
    VYR_KEYFLAG_VIRTUAL     = 0x0020,   /* the high 16 bits of second hold a VyrVirtualKey */
    VYR_KEYFLAG_RELEASED    = 0x0040,
    VYR_KEYFLAG_SHIFT       = 0x0100,
    VYR_KEYFLAG_CTRL        = 0x0200,
    VYR_KEYFLAG_ALT         = 0x0400
};

/* Keys that have no character of their own ("virtual keys"), in the high 16 bits of
 * the second parameter. */
enum VyrVirtualKey {
    VYR_KEY_LEFT = 0x0201, VYR_KEY_RIGHT, VYR_KEY_UP, VYR_KEY_DOWN,
    VYR_KEY_HOME, VYR_KEY_END, VYR_KEY_PAGE_UP, VYR_KEY_PAGE_DOWN,
    VYR_KEY_ENTER = 0x0211, VYR_KEY_ESCAPE, VYR_KEY_TAB, VYR_KEY_SPACE, VYR_KEY_BACKSPACE,
    VYR_KEY_F1 = 0x0301, VYR_KEY_F2, VYR_KEY_F3, VYR_KEY_F4, VYR_KEY_F5, VYR_KEY_F6,
    VYR_KEY_F7, VYR_KEY_F8, VYR_KEY_F9, VYR_KEY_F10, VYR_KEY_F11, VYR_KEY_F12
};

#define VYR_KEY_FLAGS(m)    VYR_LOW16((m)->first)
#define VYR_KEY_CHAR(m)     VYR_LOW16((m)->second)
#define VYR_KEY_VIRTUAL(m)  ((VYR_KEY_FLAGS(m) & VYR_KEYFLAG_VIRTUAL) ? VYR_HIGH16((m)->second) : 0)

/* ---- Windows ------------------------------------------------------------------------ */

/* The parts of a main window's frame. */
enum VyrFramePart {
    VYR_FRAME_TITLE         = 0x0001,
    VYR_FRAME_CLOSE_BOX     = 0x0002,
    VYR_FRAME_RESIZABLE     = 0x0004,
    VYR_FRAME_MIN_MAX       = 0x0008,
    VYR_FRAME_IN_TASK_LIST  = 0x0040,
    VYR_FRAME_SHELL_PLACES  = 0x0080,   /* the shell chooses position and size */
    VYR_FRAME_USUAL         = 0x00CF    /* all of them */
};

typedef struct VyrMainWindowSetup {
    const char *className;      /* a class defined with GxDefineClass */
    const char *title;
    VyrUInt32   frameParts;     /* VyrFramePart bits */
} VyrMainWindowSetup;

VyrApp    GxConnect(void);
void      GxDisconnect(VyrApp app);
/* dataBytes: room every window of the class keeps for its handler (GxWindowData). */
VyrBool   GxDefineClass(VyrApp app, const char *name, VyrHandler handler, VyrUInt32 dataBytes);
/* Creates a framed main window, shows it and answers its inner window (the one the
 * class's handler serves); GxFrameOf gives the frame around it. */
VyrWindow GxCreateMainWindow(VyrApp app, const VyrMainWindowSetup *setup);
VyrWindow GxFrameOf(VyrWindow window);
/* Shows or hides a window; for a main window, its frame. */
void      GxShowWindow(VyrWindow window, VyrBool show);
void      GxDestroyWindow(VyrWindow window);
void     *GxWindowData(VyrWindow window);
void      GxGetArea(VyrWindow window, VyrRect *area);    /* 0, 0, width, height */
void      GxRepaint(VyrWindow window);                   /* a VYR_MSG_PAINT follows */

/* Dispatches messages until VYR_MSG_QUIT and answers its exit code.  What a handler
 * leaves to GxDefaultHandler gets the usual behaviour: F3 and the close box ask to close
 * (VYR_MSG_CLOSE), and closing quits the loop with exit code 0. */
VyrInt32  GxRunMessageLoop(VyrApp app);
void      GxQuit(VyrApp app, VyrInt32 exitCode);
VyrApp    GxAppOf(VyrWindow window);
/* Post queues a message and returns; any thread may post, with or without a queue.
 * Send waits until the window's handler has answered. */
VyrBool   GxPostMessage(VyrWindow window, VyrMsgId id, VyrParam first, VyrParam second);
VyrReply  GxSendMessage(VyrWindow window, VyrMsgId id, VyrParam first, VyrParam second);
VyrReply  GxDefaultHandler(VyrWindow window, const VyrMessage *message);

/* A timer sends VYR_MSG_TICK to its window every interval until the window is destroyed;
 * starting the same timer again gives it the new interval. */
VyrBool   GxStartTicking(VyrWindow window, VyrUInt32 timerId, VyrUInt32 intervalMilliseconds);

/* ---- Drawing ------------------------------------------------------------------------ */

/* Colours are drawn in the nearest of the screen's eight: black, blue, green, cyan, red,
 * magenta, brown and white, each of red, green and blue either off or on. */
#define VYR_RGB(r, g, b)    (((VyrColour)(r) << 16) | ((VyrColour)(g) << 8) | (VyrColour)(b))
#define VYR_BLACK           VYR_RGB(0, 0, 0)
#define VYR_WHITE           VYR_RGB(255, 255, 255)
#define VYR_GREY            VYR_RGB(128, 128, 128)
#define VYR_RED             VYR_RGB(192, 0, 0)
#define VYR_BLUE            VYR_RGB(0, 0, 192)

/* Where GxText puts a line of text within its rectangle. */
enum VyrTextPlacement {
    VYR_TEXT_LEFT_TOP       = 0x00,
    VYR_TEXT_CENTRE_ACROSS  = 0x01,
    VYR_TEXT_CENTRE_UP_DOWN = 0x02,
    VYR_TEXT_CENTRE         = 0x03
};

/* Drawing goes to the parts of the window that need it, from Begin to End; call them in
 * answer to VYR_MSG_PAINT.  Lines, outlines and circles are drawn in the cells they pass
 * through; text goes on the paper of the last fill. */
VyrCanvas GxBeginDrawing(VyrWindow window);
void      GxEndDrawing(VyrCanvas canvas);
void      GxFill(VyrCanvas canvas, const VyrRect *area, VyrColour colour);
void      GxLine(VyrCanvas canvas, VyrPoint from, VyrPoint to, VyrColour colour);
void      GxOutline(VyrCanvas canvas, const VyrRect *area, VyrColour colour);
void      GxCircle(VyrCanvas canvas, VyrPoint centre, VyrInt32 radius, VyrColour colour);
void      GxText(VyrCanvas canvas, const VyrRect *area, const char *text, VyrColour colour,
                 VyrUInt32 placement);

/* ---- Dialogs and message boxes -------------------------------------------------------------- */

/* Numbers of the standard buttons, in dialogs and as the answers of GxShowMessage. */
enum VyrButtonId {
    VYR_ID_OK       = 0x7F01,
    VYR_ID_CANCEL   = 0x7F02,
    VYR_ID_YES      = 0x7F03,
    VYR_ID_NO       = 0x7F04
};

enum VyrBoxStyle {
    VYR_BOX_OK          = 0x0001,
    VYR_BOX_OK_CANCEL   = 0x0002,
    VYR_BOX_YES_NO      = 0x0003,
    VYR_BOX_INFORMATION = 0x0010,
    VYR_BOX_WARNING     = 0x0020,
    VYR_BOX_ERROR       = 0x0030
};

/* A dialog is described by a table in the program: its title, place and controls.
 * Positions and sizes are dialog units (2 pixels), from the bottom-left corner. */
enum VyrControlKind {
    VYR_CONTROL_LABEL       = 1,
    VYR_CONTROL_BUTTON      = 2,
    VYR_CONTROL_DEFAULT     = 3,    /* the button Enter presses */
    VYR_CONTROL_DROP_DOWN   = 4     /* a drop-down list to choose from */
};

typedef struct VyrControlSetup {
    VyrUInt32   kind;           /* VyrControlKind */
    VyrUInt32   id;             /* GxControl finds it by this; buttons: the command */
    const char *text;
    VyrInt16    x, y, width, height;
} VyrControlSetup;

typedef struct VyrDialogSetup {
    const char            *title;
    VyrInt16               x, y, width, height;
    const VyrControlSetup *controls;
    VyrUInt32              controlCount;
} VyrDialogSetup;

/* Runs the dialog until its handler calls GxEndDialog, and answers the result given there
 * (-1 when the dialog cannot be shown).  owner NULL: the dialog belongs to the desktop. */
VyrInt32  GxRunDialog(VyrWindow owner, const VyrDialogSetup *dialog, VyrHandler handler);
void      GxEndDialog(VyrWindow dialog, VyrInt32 result);
VyrReply  GxDefaultDialogHandler(VyrWindow dialog, const VyrMessage *message);
VyrWindow GxControl(VyrWindow dialog, VyrUInt32 controlId);
VyrUInt32 GxGetText(VyrWindow window, char *buffer, VyrUInt32 size);   /* answers the length */
void      GxSetText(VyrWindow window, const char *text);
void      GxListAdd(VyrWindow list, const char *text);
void      GxListChoose(VyrWindow list, VyrInt32 index);
VyrUInt32 GxShowMessage(VyrWindow owner, const char *title, const char *text, VyrUInt32 style);

VYR_END_DECLARATIONS

#endif
