// The INI reader behind every configuration and model file. Lines are read
// with a 200-byte buffer; each "name = value" (or "name : value") pair is
// handed to the handler with its section. The reader keeps no data of its
// own beyond the current line.
#pragma once

#include <stdio.h>

typedef unsigned char u8;

// Handler result: 1 accepted, -1 stop reading now, anything else an error
// on this line (reading goes on).
typedef int (*ini_handler_t)(void *user, const char *section, const char *name, const char *value);

enum { INI_MAX_LINE = 200, INI_MAX_SECTION = 50 };

// Returns 0 when every line was accepted, the number (from 1) of the first
// line that was an error or at which the handler stopped, or -1 when the
// file cannot be opened.
int ini_parse(const char *filename, ini_handler_t handler, void *user);
int ini_parse_file(FILE *file, ini_handler_t handler, void *user);
int CONFIG_IniParse(const char *filename, ini_handler_t handler, void *user);

// There are no language files: both do nothing.
void CONFIG_ReadLang(u8 idx);
void CONFIG_EnableLanguage(int state);
