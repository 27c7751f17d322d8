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
// file cannot be opened. A line holding a NUL byte is unreadable: an error
// line the handler never sees.
int ini_parse(const char *filename, ini_handler_t handler, void *user);
int ini_parse_file(FILE *file, ini_handler_t handler, void *user);
int CONFIG_IniParse(const char *filename, ini_handler_t handler, void *user);

// Options of CONFIG_IniParseWith.
enum IniFlags {
    // Every section header also calls the handler once, with the section
    // name, a null name and a null value (the section starts here).
    INI_SECTION_CALLS = 1,
    // Unreadable lines (no separator, header without ']', NUL byte) are
    // reported through CONFIG_IniProblem.
    INI_REPORT_LINES = 2,
};
int CONFIG_IniParseWith(const char *filename, ini_handler_t handler, void *user, unsigned flags);
int ini_parse_file_with(FILE *file, ini_handler_t handler, void *user, unsigned flags);

// While a parse runs: the file name it was given ("" for an open stream)
// and the number of the line being handled (0 outside a parse).
const char *CONFIG_IniFile(void);
int CONFIG_IniLine(void);

// Reports a problem of the line being read, as one console line
// "FILE:LINE: SECTION KEY: TEXT" (SECTION and KEY left out when empty or
// null). Every reader of hand-edited files reports through here, so a
// checker can collect the same messages the console shows.
void CONFIG_IniProblem(const char *section, const char *key, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
// The same for a line of `file` remembered earlier (0: the file as a whole).
void CONFIG_FileProblem(const char *file, int line, const char *section, const char *key,
                        const char *fmt, ...) __attribute__((format(printf, 5, 6)));
// Receiver of the problem lines (the text ends in '\n'); null restores the
// console. The count of problems reported since the last reset is kept.
typedef void (*ini_problem_sink_t)(const char *line);
void CONFIG_SetIniProblemSink(ini_problem_sink_t sink);
unsigned CONFIG_IniProblemCount(void);
void CONFIG_ResetIniProblemCount(void);

// There are no language files: both do nothing.
void CONFIG_ReadLang(u8 idx);
void CONFIG_EnableLanguage(int state);
