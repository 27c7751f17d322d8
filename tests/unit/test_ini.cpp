// The INI reader: line, section, separator and comment rules, error line
// numbers, long lines and damaged input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common.h"
#include "config/ini.h"
#include "test_support.h"

namespace {

struct Pair {
    std::string section, name, value;
    bool operator==(const Pair &o) const
    {
        return section == o.section && name == o.name && value == o.value;
    }
};

std::ostream &operator<<(std::ostream &os, const Pair &p)
{
    return os << "[" << p.section << "] '" << p.name << "' = '" << p.value << "'";
}

struct Recorder {
    std::vector<Pair> pairs;
    int stop_at = 0;       // call number that returns -1 (0: never)
    int reject_name = 0;   // return 0 for names starting with '!'
};

int record(void *user, const char *section, const char *name, const char *value)
{
    Recorder *r = (Recorder *)user;
    r->pairs.push_back({section, name, value});
    if (r->stop_at && (int)r->pairs.size() == r->stop_at)
        return -1;
    if (r->reject_name && name[0] == '!')
        return 0;
    return 1;
}

// Parses `text` (may hold NUL bytes) from memory.
int parse(const std::string &text, Recorder &r)
{
    FILE *fh = fmemopen((void *)text.data(), text.size(), "r");
    if (text.empty())
        fh = fopen("/dev/null", "r");
    EXPECT_NE(fh, nullptr);
    int res = ini_parse_file(fh, record, &r);
    fclose(fh);
    return res;
}

}  // namespace

TEST(Ini, LineRules)
{
    struct Case {
        const char *what;
        std::string text;
        std::vector<Pair> expect;
        int result;
    } cases[] = {
        {"colon separator", "key : value\n", {{"", "key", "value"}}, 0},
        {"empty value", "key=\n", {{"", "key", ""}}, 0},
        {"section with comment", "[mixer] ; comment\nsrc=1\n", {{"mixer", "src", "1"}}, 0},
        {"second '=' is value", "a=b=c\n", {{"", "a", "b=c"}}, 0},
        {"'=' before ':'", "a:b=c\n", {{"", "a:b", "c"}}, 0},
        {"';' without blank is text", "a=b;c\n", {{"", "a", "b;c"}}, 0},
        {"inline comment", "a=b ;c\n", {{"", "a", "b"}}, 0},
        {"inline comment after tab", "a = b c\t; note ; more\n", {{"", "a", "b c"}}, 0},
        {"blanks trimmed", "  name   =   some value  \r\n", {{"", "name", "some value"}}, 0},
        {"comments", "; one\n# two\n   ; three\n", {}, 0},
        {"empty lines", "\n\n   \n\t\n", {}, 0},
        {"no final newline", "[s]\nx=1", {{"s", "x", "1"}}, 0},
        {"indented line is its own", "a=1\n   b=2\n", {{"", "a", "1"}, {"", "b", "2"}}, 0},
        {"sections switch", "k=0\n[one]\nk=1\n[two]\nk=2\n",
         {{"", "k", "0"}, {"one", "k", "1"}, {"two", "k", "2"}}, 0},
        {"';' right after '['", "[;x]\nk=v\n", {{";x", "k", "v"}}, 0},
        {"byte-order mark on line 1", "\xEF\xBB\xBFk=v\n", {{"", "k", "v"}}, 0},
        {"byte-order mark later is text", "a=1\n\xEF\xBB\xBFk=v\n",
         {{"", "a", "1"}, {"", "\xEF\xBB\xBFk", "v"}}, 0},
        {"header without ']'", "a=1\n[broken\nb=2\n", {{"", "a", "1"}, {"", "b", "2"}}, 2},
        {"']' hidden by a comment", "[a ;]\nb=2\n", {{"", "b", "2"}}, 1},
        {"no separator", "a=1\njust text\nb=2\nmore text\n",
         {{"", "a", "1"}, {"", "b", "2"}}, 2},
        {"separator only in comment", "abc ;x=1\n", {}, 1},
        {"empty name", "=v\n", {{"", "", "v"}}, 0},
    };
    for (const Case &c : cases) {
        Recorder r;
        EXPECT_EQ(parse(c.text, r), c.result) << c.what;
        EXPECT_EQ(r.pairs, c.expect) << c.what;
    }
}

TEST(Ini, SectionNameIsCutTo49)
{
    Recorder r;
    std::string name(80, 's');
    parse("[" + name + "]\nk=v\n", r);
    ASSERT_EQ(r.pairs.size(), 1u);
    EXPECT_EQ(r.pairs[0].section, std::string(49, 's'));
}

TEST(Ini, HandlerResults)
{
    // An error result marks the first such line and reading goes on.
    Recorder r;
    r.reject_name = 1;
    EXPECT_EQ(parse("a=1\n!b=2\nc=3\n!d=4\n", r), 2);
    EXPECT_EQ(r.pairs.size(), 4u);

    // -1 on line 5 ends the parse there.
    Recorder s;
    s.stop_at = 4;
    EXPECT_EQ(parse("[x]\na=1\nb=2\nc=3\nd=4\ne=5\nf=6\n", s), 5);
    ASSERT_EQ(s.pairs.size(), 4u);
    EXPECT_EQ(s.pairs.back().name, "d");

    // An earlier error stays the reported line even when a later one stops.
    Recorder t;
    t.stop_at = 3;
    EXPECT_EQ(parse("a=1\nbad\nb=2\nc=3\nd=4\n", t), 2);
    EXPECT_EQ(t.pairs.size(), 3u);
}

TEST(Ini, LongLineIsReadInPieces)
{
    // 250 characters: read as 199 characters and then the remaining 51.
    std::string first = "k=" + std::string(197, 'v');
    std::string rest = std::string(25, 'w') + "=" + std::string(25, 'w');
    ASSERT_EQ(first.size() + rest.size(), 250u);
    Recorder r;
    EXPECT_EQ(parse(first + rest + "\nnext=1\n", r), 0);
    ASSERT_EQ(r.pairs.size(), 3u);
    EXPECT_EQ(r.pairs[0], (Pair{"", "k", std::string(197, 'v')}));
    EXPECT_EQ(r.pairs[1], (Pair{"", std::string(25, 'w'), std::string(25, 'w')}));
    EXPECT_EQ(r.pairs[2].name, "next");

    // The continuation counts as a line: an error in it reports line 2.
    Recorder s;
    EXPECT_EQ(parse(first + std::string(51, 'x') + "\n", s), 2);
}

TEST(Ini, NulBytesAndBinaryData)
{
    // A line holding a NUL byte (anywhere) is unreadable: an error line
    // the handler never sees, and reading goes on.
    std::string text("a=1\0garbage=9\nb=2\n\0name=x\nc=3\n", 30);
    Recorder r;
    EXPECT_EQ(parse(text, r), 1);
    EXPECT_EQ(r.pairs, (std::vector<Pair>{{"", "b", "2"}, {"", "c", "3"}}));

    std::string bin;
    for (int i = 0; i < 4096; i++)
        bin.push_back((char)((i * 37 + 11) & 0xff));
    Recorder s;
    int res = parse(bin, s);
    EXPECT_GE(res, 0);
    for (const Pair &p : s.pairs) {
        EXPECT_LT(p.section.size(), (size_t)INI_MAX_SECTION);
        EXPECT_LT(p.name.size() + p.value.size(), (size_t)INI_MAX_LINE);
    }
}

TEST(Ini, Files)
{
    std::string dir = TEST_TempDir();
    std::string path = dir + "/tx.ini";
    FILE *fh = fopen(path.c_str(), "w");
    ASSERT_NE(fh, nullptr);
    fputs("[general]\nmode=2\n", fh);
    fclose(fh);

    Recorder r;
    EXPECT_EQ(CONFIG_IniParse(path.c_str(), record, &r), 0);
    EXPECT_EQ(r.pairs, (std::vector<Pair>{{"general", "mode", "2"}}));

    // Missing file: -1 and no handler call.
    Recorder m;
    EXPECT_EQ(ini_parse((dir + "/missing.ini").c_str(), record, &m), -1);
    EXPECT_TRUE(m.pairs.empty());

    // A directory in place of the file cannot be read: like a missing file.
    Recorder d;
    EXPECT_EQ(CONFIG_IniParse(dir.c_str(), record, &d), -1);
    EXPECT_TRUE(d.pairs.empty());
    remove(path.c_str());
}

namespace {

struct SectionRecorder {
    std::vector<std::string> calls;  // "section" for a header, "section/name=value" for a key
};

int record_sections(void *user, const char *section, const char *name, const char *value)
{
    SectionRecorder *r = (SectionRecorder *)user;
    if (!name)
        r->calls.push_back(std::string("[") + section + "]");
    else
        r->calls.push_back(std::string(section) + "/" + name + "=" + value);
    return 1;
}

std::vector<std::string> problems;
void collect_problem(const char *line) { problems.push_back(line); }

}  // namespace

// With section calls the handler learns where every section starts, also
// an empty one and one that repeats the name before it.
TEST(Ini, SectionCallsMarkEveryHeader)
{
    std::string text = "k=0\n[mixer]\n[mixer]\nsrc=1\n[b] ; note\n[broken\nx=2\n";
    FILE *fh = fmemopen((void *)text.data(), text.size(), "r");
    ASSERT_NE(fh, nullptr);
    SectionRecorder r;
    EXPECT_EQ(ini_parse_file_with(fh, record_sections, &r, INI_SECTION_CALLS), 6);
    fclose(fh);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"/k=0", "[mixer]", "[mixer]", "mixer/src=1", "[b]",
                                                 "b/x=2"}));
}

// Unreadable lines are reported with file, line and section when asked;
// the problem count follows, and a sink takes the lines instead of the
// console.
TEST(Ini, UnreadableLinesAreReportedWithFileAndLine)
{
    std::string path = TEST_TempDir() + "/m.ini";
    std::string text("name=x\n[radio]\njust text\n\0key=1\n[open\n", 38);
    FILE *fh = fopen(path.c_str(), "w");
    ASSERT_NE(fh, nullptr);
    fwrite(text.data(), 1, text.size(), fh);
    fclose(fh);
    problems.clear();
    CONFIG_SetIniProblemSink(collect_problem);
    CONFIG_ResetIniProblemCount();
    Recorder r;
    EXPECT_EQ(CONFIG_IniParseWith(path.c_str(), record, &r, INI_REPORT_LINES), 3);
    EXPECT_EQ(CONFIG_IniParse(path.c_str(), record, &r), 3);  // without the flag: silent
    CONFIG_SetIniProblemSink(nullptr);
    EXPECT_EQ(problems, (std::vector<std::string>{
                            path + ":3: radio: unreadable line (no '='), ignored\n",
                            path + ":4: radio: unreadable line (NUL byte), ignored\n",
                            path + ":5: radio: unreadable section header (no ']'), ignored\n"}));
    EXPECT_EQ(CONFIG_IniProblemCount(), 3u);
    EXPECT_EQ(CONFIG_IniLine(), 0);
}
