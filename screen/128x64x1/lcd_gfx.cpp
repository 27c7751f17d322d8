// Shapes and BMP images on the LCD.
#include "lcd.h"
