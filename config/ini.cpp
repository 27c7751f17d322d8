// Line-oriented INI reader. Each read takes at most INI_MAX_LINE - 1
// characters; a longer physical line is continued by the next read and so
// counts as further lines. The reader does not interpret values.
#include "config/ini.h"

#include <ctype.h>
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

int ini_parse_file(FILE *file, ini_handler_t handler, void *user)
{
    char line[INI_MAX_LINE];
    char section[INI_MAX_SECTION] = "";
    int lineno = 0;
    int error = 0;

    while (fgets(line, sizeof(line), file)) {
        lineno++;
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
            } else {
                result = 0;  // header without ']'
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
                result = 0;  // neither '=' nor ':'
            }
        }
        if (result != 1 && !error)
            error = lineno;
        if (result == -1)
            break;
    }
    return error;
}

int ini_parse(const char *filename, ini_handler_t handler, void *user)
{
    FILE *file = fopen(filename, "r");
    if (!file)
        return -1;
    // A directory opens on this platform but cannot be read: it counts as
    // a file that cannot be opened, not as an empty file.
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || S_ISDIR(st.st_mode)) {
        fclose(file);
        return -1;
    }
    int error = ini_parse_file(file, handler, user);
    fclose(file);
    return error;
}

int CONFIG_IniParse(const char *filename, ini_handler_t handler, void *user)
{
    return ini_parse(filename, handler, user);
}

void CONFIG_ReadLang(u8 idx) { (void)idx; }

void CONFIG_EnableLanguage(int state) { (void)state; }
