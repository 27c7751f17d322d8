// The language selection page. Row 0 is the built-in English; row n names
// the n-th language file in directory order by the first line of that file.
#include "pages/128x64x1/language_page.h"

#include <strings.h>

#include "config/display.h"
#include "config/ini.h"

#define gui (&PAGE_Objects<language_obj>())

static const char LANGUAGE_DIR[] = "language";

static u16 selected_row;

static int is_language_file(const char *name)
{
    if (strncasecmp(name, "lang", 4) != 0)
        return 0;
    char path[sizeof(LANGUAGE_DIR) + 16];
    tfp_snprintf(path, sizeof(path), "%s/%s", LANGUAGE_DIR, name);
    return fexists(path);
}

int PAGE_LanguageFileCount(void)
{
    int n = 0;
    char name[13];
    if (!FS_OpenDir(LANGUAGE_DIR))
        return 0;
    while (n < LANGUAGE_MAX_ROWS - 1 && FS_ReadDir(name))
        n += is_language_file(name);
    FS_CloseDir();
    return n;
}

// Name of the n-th language file (1-based) into `name`; 0 if there is none.
static int language_file(int n, char *name)
{
    int found = 0;
    if (!FS_OpenDir(LANGUAGE_DIR))
        return 0;
    while (FS_ReadDir(name)) {
        if (is_language_file(name) && --n == 0) {
            found = 1;
            break;
        }
    }
    FS_CloseDir();
    return found;
}

// The language's name: the file's first line without its line end and
// without a leading UTF-8 byte-order mark; "Unknown" for a file that is
// gone, unreadable or empty, or whose first line starts with ':'.
static const char *language_name(int row, char *out, int len)
{
    char name[13];
    char path[sizeof(LANGUAGE_DIR) + 16];
    if (!language_file(row, name))
        return "Unknown";
    tfp_snprintf(path, sizeof(path), "%s/%s", LANGUAGE_DIR, name);
    FILE *fh = fopen(path, "r");
    if (!fh)
        return "Unknown";
    char line[64];
    const char *s = fgets(line, sizeof(line), fh);
    fclose(fh);
    if (!s)
        return "Unknown";
    size_t n = strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r'))
        line[--n] = 0;  // the line end (a last line may have none)
    s = line;
    if ((u8)s[0] == 0xEF && (u8)s[1] == 0xBB && (u8)s[2] == 0xBF)
        s += 3;
    if (s[0] == ':' || s[0] == 0)
        return "Unknown";
    strlcpy(out, s, len);
    return out;
}

static const char *name_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    int row = (int)(intptr_t)data;
    if (row == 0)
        return "English";
    return language_name(row, tempstring, TEMPSTRINGLENGTH);
}

static void press_cb(guiObject_t *obj, s8 press_type, const void *data)
{
    (void)obj;
    if (press_type != PRESS_TYPE_RELEASE)
        return;
    int row = (int)(intptr_t)data;
    Transmitter.language = (u8)row;
    CONFIG_ReadLang((u8)row);
    PAGE_Pop();
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= SCROLLABLE_MAX_ROWS)
        return 0;
    GUI_CreateLabelBox(&gui->name[relrow], 0, y, 0, Display.metrics.line_height, &LISTBOX_FONT,
                       name_cb, press_cb, (const void *)(intptr_t)absrow);
    return 1;
}

void PAGE_LanguageInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader("Press ENT to change");
    const int rows = 1 + PAGE_LanguageFileCount();
    const u8 hh = Display.metrics.header_height;
    GUI_CreateScrollable(&gui->scrollable, 0, hh, LCD_WIDTH, LCD_HEIGHT - hh,
                         Display.metrics.line_space, (u8)rows, row_cb, NULL, NULL, NULL);
    // Opens on the language in use.
    selected_row = Transmitter.language < rows ? Transmitter.language : 0;
    PAGE_SetScrollable(&gui->scrollable, &selected_row);
}
