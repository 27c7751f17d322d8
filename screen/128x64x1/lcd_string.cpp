// Font files and text.
#include "lcd.h"
