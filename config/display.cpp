// The display theme file "media/config.ini".
#include "display.h"
