/* CALC.C - a calculator.
 *
 * Type a sum with the keys: digits and the point, + - * / for the operations, = or Enter for
 * the result, Backspace to take back a digit, C or Escape to start again.  The window shows
 * the number being typed (or the result) above a picture of the keys; a click on a key of
 * the picture types it.  The calculator's state is the window's own data.
 */
#include <vyrgx.h>
#include <stdio.h>
#include <string.h>

#define DIGITS 16

typedef struct CalcData {
    double  total;              /* what the operations so far came to */
    char    operation;          /* the one waiting for its second number: + - * / or 0 */
    char    entry[DIGITS + 1];  /* the number being typed, "" when none */
    char    shown[32];          /* what the display shows */
} CalcData;

static const char *const Keys[4] = { "7 8 9 /", "4 5 6 *", "1 2 3 -", "0 . = +" };

static double Apply(double total, char operation, double value, int *failed)
{
    switch (operation) {
    case '+': return total + value;
    case '-': return total - value;
    case '*': return total * value;
    case '/':
        if (value == 0.0) {
            *failed = 1;
            return 0.0;
        }
        return total / value;
    }
    return value;
}

static void Show(CalcData *data, double value)
{
    sprintf(data->shown, "%.10g", value);
}

/* One key of the calculator: answers VYR_FALSE for a key it does not know. */
static VyrBool Press(CalcData *data, char key)
{
    size_t length = strlen(data->entry);
    int    failed = 0;

    if ((key >= '0' && key <= '9') || key == '.') {
        if (length >= DIGITS || (key == '.' && strchr(data->entry, '.') != NULL))
            return VYR_TRUE;
        data->entry[length] = key;
        data->entry[length + 1] = '\0';
        strcpy(data->shown, data->entry);
    } else if (key == '+' || key == '-' || key == '*' || key == '/' || key == '=') {
        if (data->entry[0] != '\0' || data->operation == 0) {
            double value = 0.0;
            sscanf(data->entry, "%lf", &value);
            data->total = Apply(data->total, data->operation, value, &failed);
            data->entry[0] = '\0';
        }
        data->operation = key == '=' ? 0 : key;
        if (failed) {
            strcpy(data->shown, "Cannot divide by zero");
            data->total = 0.0;
            data->operation = 0;
        } else {
            Show(data, data->total);
        }
    } else if (key == '\b') {
        if (length > 0)
            data->entry[length - 1] = '\0';
        strcpy(data->shown, length > 1 ? data->entry : "0");
    } else if (key == 'c' || key == 'C') {
        memset(data, 0, sizeof *data);
        strcpy(data->shown, "0");
    } else {
        return VYR_FALSE;
    }
    return VYR_TRUE;
}

/* The display is three rows high at the top; below it the keys, each 6 cells wide and three
 * rows high, the first row of keys starting KEYS_TOP pixels below the top. */
#define KEY_WIDTH   48
#define KEY_HEIGHT  48
#define KEYS_TOP    80

static void PaintCalc(VyrWindow window, const CalcData *data)
{
    VyrCanvas canvas = GxBeginDrawing(window);
    VyrRect   area, display, key;
    int       row, column;

    GxGetArea(window, &area);
    GxFill(canvas, &area, VYR_WHITE);
    display.left = 16;
    display.right = 16 + 4 * KEY_WIDTH;
    display.top = area.top - 16;
    display.bottom = display.top - 48;
    GxOutline(canvas, &display, VYR_BLACK);
    display.left += 16;
    GxText(canvas, &display, data->shown, VYR_BLACK, VYR_TEXT_CENTRE_UP_DOWN);
    for (row = 0; row < 4; row++)
        for (column = 0; column < 4; column++) {
            char label[2];

            label[0] = Keys[row][column * 2];
            label[1] = '\0';
            key.left = 16 + column * KEY_WIDTH;
            key.right = key.left + KEY_WIDTH;
            key.top = area.top - KEYS_TOP - row * KEY_HEIGHT;
            key.bottom = key.top - KEY_HEIGHT;
            GxOutline(canvas, &key, VYR_GREY);
            GxText(canvas, &key, label, VYR_BLUE, VYR_TEXT_CENTRE);
        }
    GxEndDrawing(canvas);
}

/* The key of the picture at a point of the window, or 0. */
static char KeyAt(VyrWindow window, VyrInt32 x, VyrInt32 y)
{
    VyrRect area;
    int     row, column;

    GxGetArea(window, &area);
    if (x < 16 || y >= area.top - KEYS_TOP)
        return 0;
    column = (x - 16) / KEY_WIDTH;
    row = (area.top - KEYS_TOP - y) / KEY_HEIGHT;
    if (column > 3 || row > 3)
        return 0;
    return Keys[row][column * 2];
}

static VyrReply CalcHandler(VyrWindow window, const VyrMessage *message)
{
    CalcData *data = (CalcData *)GxWindowData(window);

    switch (message->id) {
    case VYR_MSG_CREATED:
        strcpy(data->shown, "0");
        return 0;

    case VYR_MSG_PAINT:
        PaintCalc(window, data);
        return 0;

    case VYR_MSG_KEY: {
        char key = 0;

        if (VYR_KEY_FLAGS(message) & VYR_KEYFLAG_RELEASED)
            break;
        if (VYR_KEY_VIRTUAL(message) == VYR_KEY_ENTER)
            key = '=';
        else if (VYR_KEY_VIRTUAL(message) == VYR_KEY_BACKSPACE)
            key = '\b';
        else if (VYR_KEY_VIRTUAL(message) == VYR_KEY_ESCAPE)
            key = 'C';
        else if (VYR_KEY_FLAGS(message) & VYR_KEYFLAG_CHAR)
            key = (char)VYR_KEY_CHAR(message);
        if (key != 0 && Press(data, key)) {
            GxRepaint(window);
            return VYR_TRUE;
        }
        break;
    }
    case VYR_MSG_MOUSE_CLICK: {
        char key = KeyAt(window, VYR_LOW16(message->first), VYR_HIGH16(message->first));

        if (key != 0 && Press(data, key))
            GxRepaint(window);
        return VYR_TRUE;
    }
    }
    return GxDefaultHandler(window, message);
}

int main(void)
{
    VyrApp             app = GxConnect();
    VyrWindow          window;
    VyrMainWindowSetup setup;
    int                exitCode;

    if (!app)
        return 1;
    GxDefineClass(app, "Calculator", CalcHandler, sizeof(CalcData));

    setup.className  = "Calculator";
    setup.title      = "Calculator";
    setup.frameParts = VYR_FRAME_USUAL;
    window = GxCreateMainWindow(app, &setup);

    exitCode = GxRunMessageLoop(app);

    GxDestroyWindow(GxFrameOf(window));
    GxDisconnect(app);
    return exitCode;
}
