// The mixer screens of advanced mixer mode: the mixer list (one row per
// channel: name, template, first source), the mixer editor (a private copy
// of one channel's mixers edited through a template, with a live curve
// graph and, for Complex, the channel output), and the working state they
// share with the limits and curve editors reached from them.
#pragma once

#include "pages/128x64x1/pages.h"

#include "config/model.h"
#include "mixer.h"

enum {
    MIXPAGE_MAX_MIXERS = 10,  // mixers one channel is edited with
};

// Curve editor state: the working copy of one mixer's curve.
struct curve_edit {
    struct Curve curve;     // the copy being edited
    struct Curve *curveptr; // the curve it came from, inside mixer_page.mixer
    s8 pointnum;            // point being edited; -1 = symmetric (expo, deadband)
    u8 reverse;             // non-zero when the edited mixer's source is inverted
};

// Working state of the mixer family of pages (list, editor, limits and
// curve editors). The list clears it; the editor fills it when a channel is
// opened and keeps everything here, so a return from a sub-page rebuilds
// the editor from this record alone.
struct mixer_page {
    guiObject_t *firstObj;            // first object below the editor's title row
    struct Mixer mixer[MIXPAGE_MAX_MIXERS];  // private copy of the channel's mixers
    struct Mixer *cur_mixer;          // the mixer shown and edited
    struct Limit *limit;              // the channel's limit; null for a virtual channel
    u8 channel;                       // 0..11 outputs, 12..21 virtual channels
    u8 num_mixers;                    // copies the current template uses (what is saved)
    u8 num_complex_mixers;            // mixers chosen on the Complex template
    u8 link_curves;                   // Expo&DR: bit 0 mid rate, bit 1 low rate follow high
    s32 raw[NUM_SOURCES + 1];         // cached input and channel values for the graphs
    u8 list[NUM_CHANNELS];            // buffer handed to the reorder list
    enum TemplateType cur_template;
    struct curve_edit edit;
};

// ---- Object sets ---------------------------------------------------------------

// The list: per visible row a name button (limits or rename) or label
// (virtual channel carrying a cyclic mix), the template button and the
// first source.
struct advmixer_obj {
    guiButton_t limit[SCROLLABLE_MAX_ROWS];
    guiLabel_t name[SCROLLABLE_MAX_ROWS];
    guiButton_t tmpl[SCROLLABLE_MAX_ROWS];
    guiLabel_t src[SCROLLABLE_MAX_ROWS];
    guiScrollable_t scrollable;
    guiKeyboard_t keyboard;
};

// The editor: title row (channel, template, Save), the channel bar and
// curve graph, and per visible list row a caption (label or rate button),
// a value (selector or the trim button) and a separator line.
struct advmixcfg_obj {
    guiLabel_t chan;
    guiTextSelect_t tmpl;
    guiButton_t save;
    guiRect_t rect1[SCROLLABLE_MAX_ROWS];
    guiBarGraph_t bar;
    guiXYGraph_t graph;
    union {
        guiLabel_t lbl;
        guiButton_t but;
    } label[SCROLLABLE_MAX_ROWS];
    union {
        guiTextSelect_t ts;
        guiButton_t but;
    } value[SCROLLABLE_MAX_ROWS];
    guiScrollable_t scrollable;
};

// ---- Mixer list (mixer_page.cpp) ---------------------------------------------------

void PAGE_MixerInit(int page);
void PAGE_MixerEvent(void);
void PAGE_MixerResetState(void);
// Channel names (into the shared scratch string); `data` is the channel
// 0..21. The protocol form carries "!" for a reversed output and the input
// the protocol maps to the first five channels.
const char *MIXPAGE_ChanNameProtoCB(guiObject_t *obj, const void *data);
const char *MIXPAGE_ChannelNameCB(guiObject_t *obj, const void *data);
// Applies a channel reorder: entry j of `list` is the old channel + 1 now
// at position j (22 entries). Mixers, limits and templates move together;
// 0 (nothing changed) when the result would not fit the mixer table.
int MIXPAGE_ReorderChannels(const u8 *list);
// Warning box: the mixer table has no room for `need` mixers.
void MIXPAGE_ShowNoRoom(int need, int available);
// Loads channel `ch` into the editor's working state and opens the editor.
void MIXPAGE_EditChannel(unsigned ch);

// ---- Mixer editor (mixer_setup.cpp) --------------------------------------------------

void PAGE_MixTemplateInit(int page);
void PAGE_MixTemplateEvent(void);
// (Re)builds the editor for cur_template: with `show_header` the whole page,
// else only the area below the title row.
void MIXPAGE_ChangeTemplate(int show_header);
// Marks the curve graph (and for Complex the channel bar) for redraw.
void MIXPAGE_RedrawGraphs(void);
// Brings the copies in line with the current template (counts, switches,
// mux, linked curves).
void sync_mixers(void);
// Writes the edited channel into the model: template, then mixers. When the
// mixer table has no room the template is put back, a warning is shown and
// 0 is returned; nothing else changes.
int MIXPAGE_CommitChannel(const struct mixer_page *mp);
// Selector step for a percent value (s8 at `data`): -100..100, step 1,
// long press 5, shown "%d".
const char *PAGEMIXER_SetNumberCB(guiObject_t *obj, int dir, void *data);
