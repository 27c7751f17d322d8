// The reorder list: a reusable page that rearranges a numbered list (move an
// entry up or down, copy one entry over another and, when the caller allows
// it, insert and remove entries). It works on the caller's buffer only and
// hands the result back on "Save"; EXIT leaves the caller's data alone.
//
// Buffer: entry i holds the number + 1 of the item now at position i before
// the reorder; 255 marks a newly inserted item; 0 ends the list.
#pragma once

#include "pages/128x64x1/pages.h"

enum ReorderButton {
    MOVE_UP = 0,
    MOVE_DOWN = 1,
    APPLY = 2,   // "Copy To"
    INSERT = 3,  // "+"
    REMOVE = 4,  // "-"
    SAVE = 5,
};

enum { REORDER_NEW_ENTRY = 255 };

struct reorder_state {
    void (*return_page)(u8 *list);  // the caller's result handler, or null
    const char *(*text_cb)(u8 entry);
    u8 *list;     // the caller's buffer
    u8 count;     // entries in use
    u8 selected;  // the entry being moved
    u8 max;       // the buffer's capacity in entries
    u8 copyto;    // target of "Copy To"
    u8 can_insert;
};

struct reorder_obj {
    guiButton_t up;
    guiButton_t down;
    guiTextSelect_t value;  // the entry being moved
    guiButton_t apply;      // "Copy To"
    guiTextSelect_t copy;   // the target of "Copy To"
    guiButton_t insert;
    guiButton_t remove;
    guiButton_t save;
    guiLabel_t name[SCROLLABLE_MAX_ROWS];
    guiScrollable_t scrollable;
};

// Shows the list of `count` entries in `list` (room for `max_allowed`; 0
// means no insert or remove) with `selected` chosen. On "Save" the page
// calls return_page(list), then return_page(null), and goes back.
void PAGE_ShowReorderList(u8 *list, u8 count, u8 selected, u8 max_allowed,
                          const char *(*text_cb)(u8), void (*return_page)(u8 *));
void PAGE_ReorderInit(int page);
// What one of the page's buttons does (the buttons call it).
void PAGE_ReorderAction(enum ReorderButton button);
const struct reorder_state *PAGE_ReorderState(void);
void PAGE_ReorderResetState(void);
