/* VYRGX.H - window-system interfaces. */
#ifndef VYRGX_INCLUDED
#define VYRGX_INCLUDED

typedef LHANDLE HAB, HMQ, HWND, HPS, HBITMAP, HACCEL;
typedef ULONG   MSGID;
typedef void   *MPARAM;
typedef void   *MRESULT;
typedef MRESULT (GXENTRY *PFNWP)(HWND, MSGID, MPARAM, MPARAM);

typedef struct _POINTL { LONG x, y; } POINTL, *PPOINTL;
typedef struct _RECTL  { LONG xLeft, yBottom, xRight, yTop; } RECTL, *PRECTL;
typedef struct _QMSG {
    HWND hwnd; MSGID msg; MPARAM mp1; MPARAM mp2; ULONG time; POINTL ptl;
} QMSG, *PQMSG;

#define HWND_DESKTOP    ((HWND)1)

#define WM_CREATE       0x0001
#define WM_DESTROY      0x0002
#define WM_COMMAND      0x0020
#define WM_INITDLG      0x003b
#define WM_PAINT        0x0023
#define WM_TIMER        0x0024
#define WM_CHAR         0x007a
#define WM_QUIT         0x002a
#define WM_BUTTON1CLICK 0x0411
#define WM_USER         0x1000

#define CS_SIZEREDRAW   0x00000004L
#define WS_VISIBLE      0x80000000L

#define FCF_TITLEBAR      0x00000001L
#define FCF_SYSMENU       0x00000002L
#define FCF_MENU          0x00000004L
#define FCF_SIZEBORDER    0x00000008L
#define FCF_MINMAX        0x00000030L
#define FCF_ICON          0x00004000L
#define FCF_ACCELTABLE    0x00008000L
#define FCF_SHELLPOSITION 0x00000400L
#define FCF_TASKLIST      0x00000800L
#define FCF_STANDARD      0x0000CC3FL

#define MPFROMP(p)        ((MPARAM)(p))
#define MPFROMLONG(l)     ((MPARAM)(ULONG)(l))
#define MPFROMSHORT(s)    ((MPARAM)(USHORT)(s))
#define LONGFROMMP(mp)    ((ULONG)(mp))
#define SHORT1FROMMP(mp)  ((USHORT)(ULONG)(mp))
#define SHORT2FROMMP(mp)  ((USHORT)((ULONG)(mp) >> 16))

HAB     GXENTRY GxInitialize(ULONG flOptions);
BOOL    GXENTRY GxTerminate(HAB hab);
HMQ     GXENTRY GxCreateMsgQueue(HAB hab, LONG cmsg);
BOOL    GXENTRY GxDestroyMsgQueue(HMQ hmq);
BOOL    GXENTRY GxRegisterClass(HAB hab, PSZ pszClass, PFNWP pfn, ULONG flStyle, ULONG cbData);
HWND    GXENTRY GxCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreate,
                                  PSZ pszClass, PSZ pszTitle, ULONG flClientStyle,
                                  HMODULE hmod, ULONG idResources, HWND *phwndClient);
BOOL    GXENTRY GxDestroyWindow(HWND hwnd);
BOOL    GXENTRY GxGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG first, ULONG last);
MRESULT GXENTRY GxDispatchMsg(HAB hab, PQMSG pqmsg);
BOOL    GXENTRY GxPostMsg(HWND hwnd, MSGID msg, MPARAM mp1, MPARAM mp2);
MRESULT GXENTRY GxSendMsg(HWND hwnd, MSGID msg, MPARAM mp1, MPARAM mp2);
MRESULT GXENTRY GxDefWindowProc(HWND hwnd, MSGID msg, MPARAM mp1, MPARAM mp2);
MRESULT GXENTRY GxDefDlgProc(HWND hwnd, MSGID msg, MPARAM mp1, MPARAM mp2);
ULONG   GXENTRY GxDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfn, HMODULE hmod,
                         ULONG idDlg, PVOID pCreateParams);
BOOL    GXENTRY GxDismissDlg(HWND hwndDlg, ULONG usResult);
ULONG   GXENTRY GxMessageBox(HWND hwndParent, HWND hwndOwner, PSZ pszText, PSZ pszCaption,
                             ULONG idWindow, ULONG flStyle);
HPS     GXENTRY GxBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint);
BOOL    GXENTRY GxEndPaint(HPS hps);
BOOL    GXENTRY GxInvalidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren);
ULONG   GXENTRY GxStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout);
BOOL    GXENTRY GxStopTimer(HAB hab, HWND hwnd, ULONG idTimer);

#endif /* VYRGX_INCLUDED */
