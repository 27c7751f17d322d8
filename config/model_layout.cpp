// The main-page layout: the layout section of a model file and the layout
// files ("layout/*.ini") that hold only that section. Elements are stored
// by name with their position and source; quick pages by page name.
#include <strings.h>

#include "config/ini.h"
#include "config/model_file.h"
#include "inputs.h"
#include "telemetry.h"

// The page table lives in the page framework. Quick pages are stored by
// page name, so the reader and writer look the names up there.
#include "pages/128x64x1/main_config.h"
#include "pages/128x64x1/pages.h"

using namespace modelfile;

enum { NUM_TELEM_BOX_VALUES = 28, NUM_BOX_SOURCES = 54 };

// ---- Reader ----------------------------------------------------------------

static const char *timer_box_name(char *str, int timer)
{
    tfp_snprintf(str, NAME_BUF, "Timer%d", timer);
    return str;
}

// Box source of a name: a timer, a telemetry value or a channel (-1 for a
// source that cannot be shown in a box).
static int box_source(const char *value)
{
    char str[NAME_BUF];
    for (int i = 1; i <= NUM_TIMERS; i++) {
        if (mapstrcasecmp(timer_box_name(str, i), value) == 0)
            return i;
    }
    for (int i = 1; i <= NUM_TELEM_BOX_VALUES; i++) {
        const char *n = TELEMETRY_Name(str, i);
        if (n[0] && mapstrcasecmp(n, value) == 0)
            return i + NUM_TIMERS;
    }
    int src = find_source(value);
    if (src > NUM_INPUTS) {
        src += 18;
        return src <= NUM_BOX_SOURCES ? src : -1;
    }
    return 0;
}

static void quickpage_lookup(struct Model *m, const char *section, const char *name,
                             const char *value)
{
    int slot = is_number(name + 9) ? (int)read_number(name + 9) : 0;
    if (slot < 1 || slot > NUM_QUICK_PAGE_SLOTS) {
        CONFIG_IniProblem(section, name, "only quickpage1..quickpage%d exist, ignored",
                          NUM_QUICK_PAGE_SLOTS);
        return;
    }
    m->pagecfg2.quickpage[slot - 1] = 0;
    if (mapstrcasecmp(value, PAGE_GetName(0)) == 0)
        return;  // "None": the slot stays empty
    // Pages without a name are reached only from other pages: an empty or
    // unknown name selects nothing.
    for (int i = 1; i < PAGE_GetNumPages(); i++) {
        const char *pn = PAGE_GetName(i);
        if (!pn || !pn[0] || !PAGE_IsValidQuickPage(i))
            continue;
        if (mapstrcasecmp(value, pn) == 0) {
            m->pagecfg2.quickpage[slot - 1] = (u8)i;
            return;
        }
    }
    CONFIG_IniProblem(section, name, "unknown page '%s', the slot stays empty", value);
}

static int bad_element(const char *section, const char *name, const char *what)
{
    CONFIG_IniProblem(section, name, "%s, the element is ignored", what);
    return 1;
}

int modelfile::layout_ini_handler(void *user, const char *section, const char *name,
                                  const char *value)
{
    struct Model *m = (struct Model *)user;
    CLOCK_ResetWatchdog();
    if (!name) {
        // A section header of a layout file.
        if (strcasecmp(section, SECTION_GUI) != 0)
            CONFIG_IniProblem(section, NULL, "not part of a layout, ignored");
        return 1;
    }
    if (starts_with(name, "quickpage")) {
        quickpage_lookup(m, section, name, value);
        return 1;
    }
    if (strcasecmp(section, SECTION_GUI) != 0)
        return 1;  // other sections of a layout file are not ours

    // Every other key of the section is an element: it takes the first
    // free slot, and only an element name fills it.
    struct elem *e = NULL;
    for (unsigned i = 0; i < NUM_LAYOUT_ELEMS; i++) {
        if (!ELEM_USED(&m->pagecfg2.elem[i])) {
            e = &m->pagecfg2.elem[i];
            break;
        }
    }
    if (!e)
        return bad_element(section, name, "more than 27 elements");
    int type;
    for (type = 0; type < ELEM_LAST; type++) {
        if (mapstrcasecmp(name, GetElemName(type)) == 0)
            break;
    }
    if (type == ELEM_LAST) {
        CONFIG_IniProblem(section, name, "unknown element, ignored");
        return 1;
    }
    s16 v[5];
    int count = 5;
    const char *rest = parse_partial_int_list(value, v, &count, LIST_S16);
    if (count < 2)
        return bad_element(section, name, "no x,y position");
    int src = 0;
    u8 extra[3] = {0, 0, 0};
    char str[NAME_BUF];
    switch (type) {
    case ELEM_SMALLBOX:
    case ELEM_BIGBOX:
        if (count != 2 || !rest[0])
            return bad_element(section, name, "not x,y,source");
        src = box_source(rest);
        if (src < 0)
            return bad_element(section, name, "that source cannot be shown in a box");
        if (src == 0 && mapstrcasecmp(rest, "None") != 0)
            CONFIG_IniProblem(section, name, "unknown box source '%s', None is used", rest);
        break;
    case ELEM_TOGGLE: {
        if (count != 5 || !rest[0])
            return bad_element(section, name, "not x,y,icon,icon,icon,switch");
        for (int i = 0; i < 3; i++) {
            if (v[2 + i] < 0 || v[2 + i] > 255)
                return bad_element(section, name, "an icon number outside 0..255");
            extra[i] = (u8)v[2 + i];
        }
        unsigned inv = 0;
        const char *sw = rest;
        if (sw[0] == '!') {
            inv = SOURCE_INVERTED;
            sw++;
        }
        int s = find_abbrev_source(sw);
        src = s > 0 ? (int)(s | inv) : 0;
        if (s < 0)
            CONFIG_IniProblem(section, name, "unknown switch '%s', None is used", rest);
        if (src && extra[2] && INPUT_NumSwitchPos(src & SOURCE_NUMBER_MASK) == 2)
            CONFIG_IniProblem(section, name, "%s has two positions, the third icon is not kept",
                              INPUT_SourceNameAbbrevSwitchReal(str, (unsigned)src));
        break;
    }
    case ELEM_BAR: {
        if (count != 2 || !rest[0])
            return bad_element(section, name, "not x,y,channel");
        // "None": a bar placed but not yet given its channel.
        int s = find_source(rest);
        s = s <= 0 ? s : (s & SOURCE_NUMBER_MASK) - NUM_INPUTS;
        if (s < 0 || s > NUM_MIXER_DESTS || (s == 0 && mapstrcasecmp(rest, "None") != 0))
            return bad_element(section, name, "no channel");
        src = s;
        break;
    }
    case ELEM_VTRIM:
    case ELEM_HTRIM:
        // Trim 0: placed but not yet given its trim.
        if (count != 3 || rest[0] || v[2] < 0 || v[2] > NUM_TRIM_SLOTS)
            return bad_element(section, name, "not x,y,trim (0..6)");
        src = v[2];
        break;
    default:
        if (count != 2 || rest[0])
            CONFIG_IniProblem(section, name, "more than x,y, the rest is not kept");
        break;
    }
    for (int i = 0; i < 2; i++) {
        if (v[i] < 0 || v[i] > 511)
            CONFIG_IniProblem(section, name, "%s %d is outside 0..511, %d is used", i ? "y" : "x",
                              v[i], (u16)v[i] & 0x1ff);
    }
    ELEM_SET(e, (unsigned)(u16)v[0], (unsigned)(u16)v[1], (unsigned)type);
    if (!ELEM_USED(e)) {
        CONFIG_IniProblem(section, name, "at 0,0 the element marks a free slot, not kept");
        return 1;
    }
    e->src = (u8)src;
    memcpy(e->extra, extra, sizeof(extra));
    return 1;
}

u8 CONFIG_ReadLayout(const char *filename)
{
    memset(&Model.pagecfg2, 0, sizeof(Model.pagecfg2));
    int res = CONFIG_IniParseWith(filename, layout_ini_handler, &Model,
                                  INI_SECTION_CALLS | INI_REPORT_LINES);
    if (res != 0) {
        tfp_printf("Failed to parse Layout file: %s\n", filename);
        return 0;
    }
    return 1;
}

// ---- Writer ----------------------------------------------------------------

void modelfile::write_layout(FILE *fh)
{
    char str[NAME_BUF];
    tfp_fprintf(fh, "[%s]\n", SECTION_GUI);
    for (unsigned i = 0; i < NUM_LAYOUT_ELEMS; i++) {
        const struct elem *e = &Model.pagecfg2.elem[i];
        if (!ELEM_USED(e))
            break;
        unsigned type = ELEM_TYPE(e);
        int x = (int)ELEM_X(e), y = (int)ELEM_Y(e);
        if (type >= ELEM_LAST)
            continue;
        const char *name = GetElemName((int)type);
        // A source outside the element's range is written as none, so the
        // file never names a source the element cannot show.
        switch (type) {
        case ELEM_SMALLBOX:
        case ELEM_BIGBOX:
            tfp_fprintf(fh, "%s=%d,%d,%s\n", name, x, y, GetBoxSourceReal(str, e->src));
            break;
        case ELEM_TOGGLE: {
            unsigned src = (e->src & SOURCE_NUMBER_MASK) <= MAX_SOURCE_NUMBER ? e->src : 0;
            int third = INPUT_NumSwitchPos(src & SOURCE_NUMBER_MASK) == 2 ? 0 : e->extra[2];
            tfp_fprintf(fh, "%s=%d,%d,%d,%d,%d,%s\n", name, x, y, e->extra[0], e->extra[1], third,
                        INPUT_SourceNameAbbrevSwitchReal(str, src));
            break;
        }
        case ELEM_BAR: {
            unsigned src = e->src <= NUM_MIXER_DESTS ? e->src : 0;
            tfp_fprintf(fh, "%s=%d,%d,%s\n", name, x, y,
                        INPUT_SourceNameReal(str, src ? src + NUM_INPUTS : 0));
            break;
        }
        case ELEM_VTRIM:
        case ELEM_HTRIM:
            tfp_fprintf(fh, "%s=%d,%d,%d\n", name, x, y, e->src <= NUM_TRIM_SLOTS ? e->src : 0);
            break;
        default:
            tfp_fprintf(fh, "%s=%d,%d\n", name, x, y);
            break;
        }
    }
    for (unsigned i = 0; i < NUM_QUICK_PAGE_SLOTS; i++) {
        u8 page = Model.pagecfg2.quickpage[i];
        if (page == 0)
            continue;
        const char *pn = page < PAGE_GetNumPages() ? PAGE_GetName(page) : NULL;
        if (pn && pn[0])
            tfp_fprintf(fh, "%s%d=%s\n", "quickpage", i + 1, pn);
    }
    tfp_fprintf(fh, "\n");
}
