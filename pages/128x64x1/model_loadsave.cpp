// The load / save list. It names the files of one kind, shows a name line
// read out of each, and hands the chosen one to the configuration layer:
// models (the loaded one from memory, marked " (unsaved)" when it differs
// from its file), templates by their display name, icons with a preview of
// the selected one, and layouts followed by the model files' layouts.
#include "pages/128x64x1/model_loadsave.h"

#include <strings.h>

#include "config/display.h"
#include "config/ini.h"
#include "config/model.h"
#include "config/tx.h"
#include "mixer.h"
#include "protocol/interface.h"

#define mp (PAGE_Memory<loadsave_page>())
#define gui (&PAGE_Objects<modelload_obj>())

enum {
    MAX_ROWS = 255,  // rows of a list (a one-byte count)
    PATH_LEN = 32,   // a directory, "/" and a 12-character name
    PREVIEW_X = 75,
    PREVIEW_Y = 20,
    PREVIEW_W = 52,
    PREVIEW_H = 36,
};

// One kind of listed file: its directory, its extension, and the path
// buffer its names must fit together with the directory.
struct file_kind {
    const char *dir;
    const char *ext;
    const char *prefix;
    size_t size;
};

static const struct file_kind TEMPLATES = {"template", ".ini", "template/", PATH_LEN};
static const struct file_kind LAYOUTS = {"layout", ".ini", "layout/", PATH_LEN};
// An icon is kept in Model.icon as "modelico/<name>".
static const struct file_kind ICONS = {"modelico", ".bmp", "modelico/", sizeof(Model.icon)};

// ---- Listing -------------------------------------------------------------------

// A listed file: a regular file (FS_ReadDir never reports links, folders or
// names it had to cut as files) whose name ends in the kind's extension --
// so a "<name>.tmp" left by an interrupted save never is -- and fits the
// kind's path buffer.
static int listed(const struct file_kind *k, int entry, const char *name)
{
    size_t n = strlen(name);
    if (entry != FS_ENTRY_FILE || n < 4 || n + strlen(k->prefix) >= k->size)
        return 0;
    return strcasecmp(name + n - 4, k->ext) == 0;
}

// Lists the kind's files into the page's name table, in directory order,
// and returns how many there are (at most `limit`); *pos gets the 1-based
// position of the first one whose name matches `match` in its first 13
// characters (any case), 0 if none.
static int count_files(const struct file_kind *k, const char *match, int *pos, int limit)
{
    char name[FS_NAME_LEN + 1];
    int n = 0, entry;
    if (pos)
        *pos = 0;
    if (!FS_OpenDir(k->dir))
        return 0;
    while (n < limit && (entry = FS_ReadDir(name)) != 0) {
        if (!listed(k, entry, name))
            continue;
        strlcpy(mp.files[n], name, sizeof(mp.files[n]));
        n++;
        if (pos && !*pos && match && strncasecmp(name, match, 13) == 0)
            *pos = n;
    }
    FS_CloseDir();
    return n;
}

// The path of the idx-th listed file (0-based) into `result` (k->size
// bytes); 0 when the file is not there any more. A row keeps naming the
// file it was listed for, whatever else comes and goes in the directory.
static int get_idx_filename(char *result, const struct file_kind *k, int idx)
{
    result[0] = '\0';
    if (idx < 0 || idx >= (int)NUM_ELEMS(mp.files) || !mp.files[idx][0])
        return 0;
    tfp_snprintf(result, (int)k->size, "%s%s", k->prefix, mp.files[idx]);
    return fexists(result);
}

int model_count(void)
{
    char file[MODEL_FILE_NAME_LEN];
    int n = 0;
    for (int i = 1; i <= MAX_ROWS; i++) {
        get_model_file(file, (u8)i);
        if (!fexists(file))
            break;
        n = i;
    }
    return n;
}

static int model_exists(int n)
{
    char file[MODEL_FILE_NAME_LEN];
    if (n < 1 || n > MAX_ROWS)
        return 0;
    get_model_file(file, (u8)n);
    return fexists(file);
}

// The file of a row of the layout list: a layout file, or a model file.
static int layout_row_file(char *path, int row)
{
    if (row < mp.file_state)
        return get_idx_filename(path, &LAYOUTS, row);
    int n = row + 1 - mp.file_state;
    if (!model_exists(n))
        return 0;
    get_model_file(path, (u8)n);
    return 1;
}

// ---- Row texts -----------------------------------------------------------------

struct name_scan {
    int number;
};

// The first top-level "name" or "template" key names the file.
static int name_ini_cb(void *user, const char *section, const char *name, const char *value)
{
    const struct name_scan *scan = (const struct name_scan *)user;
    if (section[0])
        return -1;  // past the top-level keys
    if (strcasecmp(name, "name") == 0 || strcasecmp(name, "template") == 0) {
        tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%d: %s", scan->number, value);
        return -1;
    }
    return 1;
}

static void file_label(int number, const char *path)
{
    struct name_scan scan = {number};
    tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%d: NONE", number);
    CONFIG_IniParse(path, name_ini_cb, &scan);
}

static const char *row_text_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    int row = (int)(intptr_t)data;
    char path[PATH_LEN];
    switch (mp.menu_type) {
    case LOAD_ICON:
        if (row == 0)
            return "Default";
        if (!get_idx_filename(path, &ICONS, row - 1))
            return "Unknown";
        strlcpy(tempstring, path + strlen(ICONS.prefix), TEMPSTRINGLENGTH);
        return tempstring;
    case LOAD_MODEL:
    case SAVE_MODEL:
        if (row + 1 == CONFIG_GetCurrentModel()) {
            tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%d: %s%s", row + 1, Model.name,
                         CONFIG_IsModelChanged() ? " (unsaved)" : "");
            return tempstring;
        }
        get_model_file(path, (u8)(row + 1));
        file_label(row + 1, path);
        return tempstring;
    case LOAD_TEMPLATE:
        if (!get_idx_filename(path, &TEMPLATES, row))
            return "Unknown";
        file_label(row + 1, path);
        return tempstring;
    case LOAD_LAYOUT:
        if (!layout_row_file(path, row))
            return "Unknown";
        file_label(row + 1, path);
        if (row >= mp.file_state) {
            size_t len = strlen(tempstring);
            strlcpy(tempstring + len, "(M)", TEMPSTRINGLENGTH - len);
        }
        return tempstring;
    default:
        return "";
    }
}

// ---- Actions -------------------------------------------------------------------

// Loads model n: the current model is saved first (a model whose changes
// cannot be saved is not left), then the radio restarts on the new one.
static int load_model(int n)
{
    if (n == CONFIG_GetCurrentModel())
        return 1;
    if (!model_exists(n))
        return 0;
    if (!CONFIG_SaveModelIfNeeded()) {
        PAGE_ShowWarning(NULL, "The model could\nnot be saved:\nnot switched");
        return 0;
    }
    PROTOCOL_DeInit();
    CONFIG_ReadModel((u8)n);
    CONFIG_SaveTxIfNeeded();
    MIXER_Init();
    MIXER_CalcChannels();
    PROTOCOL_Init(0);
    return 1;
}

// Copies the loaded model to slot n, which becomes the current model. The
// slot is read back only when the copy was written.
static int copy_model(int n)
{
    if (!CONFIG_WriteModel((u8)n)) {
        tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "Model %d could\nnot be written", n);
        PAGE_ShowWarning(NULL, tempstring);
        return 0;
    }
    CONFIG_ReadModel((u8)n);
    return 1;
}

// A template may name another protocol: the reader then stops the running
// one before it loads the new one, and the radio restarts as after a load.
static int load_template(int row)
{
    char path[PATH_LEN];
    if (!get_idx_filename(path, &TEMPLATES, row))
        return 0;
    u8 protocol = Model.protocol;
    CONFIG_ReadTemplate(path + strlen(TEMPLATES.prefix));
    if (Model.protocol != protocol) {
        MIXER_Init();
        MIXER_CalcChannels();
        PROTOCOL_Init(0);
    }
    return 1;
}

static int load_icon(int row)
{
    char path[sizeof(Model.icon)];
    if (row == 0) {
        Model.icon[0] = '\0';
        return 1;
    }
    if (!get_idx_filename(path, &ICONS, row - 1))
        return 0;
    strlcpy(Model.icon, path, sizeof(Model.icon));
    return 1;
}

static int load_layout(int row)
{
    char path[PATH_LEN];
    if (!layout_row_file(path, row))
        return 0;
    CONFIG_ReadLayout(path);
    return 1;
}

// ENTER on a row. A row whose file has gone does nothing (its text turns to
// "Unknown"); a failed load or copy keeps the page and says so.
static void press_cb(guiObject_t *obj, s8 press_type, const void *data)
{
    if (press_type != PRESS_TYPE_RELEASE)
        return;
    int row = (int)(intptr_t)data;
    int done = 0;
    switch (mp.menu_type) {
    case LOAD_MODEL: done = load_model(row + 1); break;
    case SAVE_MODEL: done = copy_model(row + 1); break;
    case LOAD_TEMPLATE: done = load_template(row); break;
    case LOAD_ICON: done = load_icon(row); break;
    case LOAD_LAYOUT: done = load_layout(row); break;
    default: break;
    }
    if (done)
        PAGE_Pop();
    else
        GUI_Redraw(obj);
}

// ---- Icon preview ----------------------------------------------------------------

// The preview shows the file ENT would apply on the selected row: the
// model type's own icon for "Default", else the row's file.
static void preview_row(int row)
{
    if (row == 0)
        strlcpy(mp.iconstr, CONFIG_GetIcon((enum ModelType)mp.modeltype), sizeof(mp.iconstr));
    else if (!get_idx_filename(mp.iconstr, &ICONS, row - 1))
        mp.iconstr[0] = '\0';
    if (mp.image_shown)
        GUI_ReplaceImage(&gui->image, mp.iconstr, 0, 0);
}

static void select_cb(guiObject_t *obj)
{
    for (int i = 0; obj && i < SCROLLABLE_MAX_ROWS; i++) {
        if (obj == &gui->name[i].header) {
            preview_row((int)(intptr_t)gui->name[i].cb_data);
            return;
        }
    }
}

// ---- The page --------------------------------------------------------------------

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow >= SCROLLABLE_MAX_ROWS)
        return 0;
    GUI_CreateLabelBox(&gui->name[relrow], 0, (u16)y, 0, Display.metrics.line_height,
                       &LISTBOX_FONT, row_text_cb, press_cb, (const void *)(intptr_t)absrow);
    return 1;
}

static int clamp_rows(int n)
{
    return n > MAX_ROWS ? MAX_ROWS : n;
}

void PAGE_LoadSaveInit(int page)
{
    PAGE_RemoveAllObjects();
    memset(&mp, 0, sizeof(mp));
    mp.menu_type = (u8)page;
    mp.modeltype = Model.type;
    int selected = 0, pos = 0;
    switch (page) {
    case LOAD_MODEL:
    case SAVE_MODEL:
        mp.total_items = (u8)model_count();
        selected = CONFIG_GetCurrentModel();
        break;
    case LOAD_TEMPLATE:
        mp.total_items = (u8)count_files(&TEMPLATES, NULL, NULL, MAX_ROWS);
        break;
    case LOAD_ICON: {
        const char *match = NULL;
        if (strncmp(Model.icon, ICONS.prefix, strlen(ICONS.prefix)) == 0 &&
            Model.icon[strlen(ICONS.prefix)])
            match = Model.icon + strlen(ICONS.prefix);
        mp.total_items = (u8)(count_files(&ICONS, match, &pos, MAX_ROWS - 1) + 1);
        selected = pos + 1;
        break;
    }
    case LOAD_LAYOUT:
        mp.file_state = (u8)count_files(&LAYOUTS, "default.ini", &pos, MAX_ROWS);
        mp.total_items = (u8)clamp_rows(mp.file_state + model_count());
        selected = pos;
        break;
    default:
        break;
    }
    int row = selected > 0 ? selected - 1 : 0;
    if (row >= mp.total_items)
        row = mp.total_items ? mp.total_items - 1 : 0;

    u16 width = LCD_WIDTH;
    if (page == LOAD_ICON) {
        preview_row(row);
        GUI_CreateImageOffset(&gui->image, PREVIEW_X, PREVIEW_Y, PREVIEW_W, PREVIEW_H, 0, 0,
                              mp.iconstr, NULL, NULL);
        mp.image_shown = 1;
        GUI_SelectionNotify(select_cb);
        width = PREVIEW_X;
    }
    PAGE_ShowHeader(page == SAVE_MODEL ? "Press ENT to copy to" : "Press ENT to load");
    u8 hh = Display.metrics.header_height;
    GUI_CreateScrollable(&gui->scrollable, 0, hh, width, LCD_HEIGHT - hh,
                         Display.metrics.line_space, mp.total_items, row_cb, NULL, NULL, NULL);
    guiObject_t *obj = GUI_ShowScrollableRowCol(&gui->scrollable, row, 0);
    if (obj)
        GUI_SetSelected(obj);
}
