// The USB page ("USB"): ENT shows the handset's flash drive to a computer
// until ENT is pressed again, then reads the model anew, as files on the
// drive may have changed meanwhile.
#pragma once

#include "pages/128x64x1/pages.h"

struct usb_page {
    buttonAction_t action;  // the page's own ENT handler
};

struct usb_obj {
    guiLabel_t label;
};

void PAGE_USBInit(int page);
void PAGE_USBEvent(void);
void PAGE_USBExit(void);
