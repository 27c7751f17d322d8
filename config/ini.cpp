// Line-oriented INI reader. Each read takes at most INI_MAX_LINE - 1
// characters; a longer physical line is continued by the next read and so
// counts as further lines. The reader does not interpret values.
#include "config/ini.h"

#include <ctype.h>
#include <stdarg.h>
#include <string.h>
#include <sys/stat.h>

#include "common.h"

static int is_space(char c) { return isspace((unsigned char)c) != 0; }

// Removes white space at the end of s, in place.
static char *rstrip(char *s)
{
    char *p = s + strlen(s);
    while (p > s && is_space(p[-1]))
        *--p = 0;
    return s;
}

// Returns the first character of s that is not white space.
static char *lskip(char *s)
{
    while (*s && is_space(*s))
        s++;
    return s;
}

// Scans s up to the character c, the end of the string, or a ';' that
// directly follows a white-space character (an inline comment), whichever
// comes first. A ';' at the very start of s is not a comment.
static char *find_char_or_comment(char *s, char c)
{
    int was_space = 0;
    while (*s && *s != c && !(was_space && *s == ';')) {
        was_space = is_space(*s);
        s++;
    }
    return s;
}

// Where the running parse is (saved and restored around nested parses).
static const char *cur_file = "";
static int cur_line;
static ini_problem_sink_t problem_sink;
static unsigned problem_count;

const char *CONFIG_IniFile(void) { return cur_file; }
int CONFIG_IniLine(void) { return cur_line; }

void CONFIG_SetIniProblemSink(ini_problem_sink_t sink) { problem_sink = sink; }
unsigned CONFIG_IniProblemCount(void) { return problem_count; }
void CONFIG_ResetIniProblemCount(void) { problem_count = 0; }

static void report(const char *file, int line, const char *section, const char *key,
                   const char *fmt, va_list va)
{
    // "FILE:LINE: SECTION KEY: TEXT", the parts that are known.
    char out[3 * INI_MAX_LINE + INI_MAX_SECTION];
    int n;
    if (line > 0)
        tfp_snprintf(out, sizeof(out), "%s:%d:", file, line);
    else
        tfp_snprintf(out, sizeof(out), "%s:", file);
    n = (int)strlen(out);
    int named = 0;
    if (section && section[0] && n < (int)sizeof(out) - 1) {
        tfp_snprintf(out + n, (int)sizeof(out) - n, " %s", section);
        n = (int)strlen(out);
        named = 1;
    }
    if (key && key[0] && n < (int)sizeof(out) - 1) {
        tfp_snprintf(out + n, (int)sizeof(out) - n, " %s", key);
        n = (int)strlen(out);
        named = 1;
    }
    if (named && n < (int)sizeof(out) - 1)
        out[n++] = ':';
    if (n < (int)sizeof(out) - 1)
        out[n++] = ' ';
    out[n] = '\0';
    tfp_vsnprintf(out + n, (int)sizeof(out) - n - 1, fmt, va);
    n = (int)strlen(out);
    out[n++] = '\n';
    out[n] = '\0';
    problem_count++;
    if (problem_sink)
        problem_sink(out);
    else
        tfp_printf("%s", out);
}

void CONFIG_IniProblem(const char *section, const char *key, const char *fmt, ...)
{
    va_list va;
    va_start(va, fmt);
    report(cur_file, cur_line, section, key, fmt, va);
    va_end(va);
}

void CONFIG_FileProblem(const char *file, int line, const char *section, const char *key,
                        const char *fmt, ...)
{
    va_list va;
    va_start(va, fmt);
    report(file, line, section, key, fmt, va);
    va_end(va);
}

// Reads the next line as fgets would (at most INI_MAX_LINE - 1 bytes, the
// '\n' kept), noting whether it holds a NUL byte. 0 at the end of the file.
static int read_line(FILE *file, char *line, int *has_nul)
{
    int n = 0;
    *has_nul = 0;
    while (n < INI_MAX_LINE - 1) {
        int c = getc(file);
        if (c == EOF)
            break;
        if (c == 0)
            *has_nul = 1;
        line[n++] = (char)c;
        if (c == '\n')
            break;
    }
    line[n] = 0;
    return n > 0;
}

int ini_parse_file_with(FILE *file, ini_handler_t handler, void *user, unsigned flags)
{
    char line[INI_MAX_LINE];
    char section[INI_MAX_SECTION] = "";
    int lineno = 0;
    int error = 0;
    int has_nul;
    int saved_line = cur_line;

    while (read_line(file, line, &has_nul)) {
        lineno++;
        cur_line = lineno;
        if (has_nul) {
            // The text after the NUL cannot be seen: the line is unreadable.
            if (flags & INI_REPORT_LINES)
                CONFIG_IniProblem(section, NULL, "unreadable line (NUL byte), ignored");
            if (!error)
                error = lineno;
            continue;
        }
        char *start = line;
        if (lineno == 1 && (u8)start[0] == 0xEF && (u8)start[1] == 0xBB && (u8)start[2] == 0xBF)
            start += 3;
        start = lskip(rstrip(start));

        if (*start == ';' || *start == '#')
            continue;

        int result = 1;
        if (*start == '[') {
            char *end = find_char_or_comment(start + 1, ']');
            if (*end == ']') {
                *end = 0;
                strlcpy(section, start + 1, sizeof(section));
                if (flags & INI_SECTION_CALLS)
                    result = handler(user, section, NULL, NULL);
            } else {
                if (flags & INI_REPORT_LINES)
                    CONFIG_IniProblem(section, NULL, "unreadable section header (no ']'), ignored");
                result = 0;
            }
        } else if (*start) {
            char *end = find_char_or_comment(start, '=');
            if (*end != '=')
                end = find_char_or_comment(start, ':');
            if (*end == '=' || *end == ':') {
                *end = 0;
                char *name = rstrip(start);
                char *value = lskip(end + 1);
                end = find_char_or_comment(value, 0);
                if (*end == ';')
                    *end = 0;
                rstrip(value);
                result = handler(user, section, name, value);
            } else {
                if (flags & INI_REPORT_LINES)
                    CONFIG_IniProblem(section, NULL, "unreadable line (no '='), ignored");
                result = 0;
            }
        }
        if (result != 1 && !error)
            error = lineno;
        if (result == -1)
            break;
    }
    cur_line = saved_line;
    return error;
}

int ini_parse_file(FILE *file, ini_handler_t handler, void *user)
{
    return ini_parse_file_with(file, handler, user, 0);
}

int CONFIG_IniParseWith(const char *filename, ini_handler_t handler, void *user, unsigned flags)
{
    FILE *file = fopen(filename, "r");
    if (!file)
        return -1;
    // A directory opens on this platform but cannot be read: it counts as
    // a file that cannot be opened, not as an empty file.
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
        fclose(file);
        return -1;
    }
    const char *saved_file = cur_file;
    cur_file = filename;
    int error = ini_parse_file_with(file, handler, user, flags);
    cur_file = saved_file;
    fclose(file);
    return error;
}

int ini_parse(const char *filename, ini_handler_t handler, void *user)
{
    return CONFIG_IniParseWith(filename, handler, user, 0);
}

int CONFIG_IniParse(const char *filename, ini_handler_t handler, void *user)
{
    return ini_parse(filename, handler, user);
}

void CONFIG_ReadLang(u8 idx) { (void)idx; }

void CONFIG_EnableLanguage(int state) { (void)state; }
