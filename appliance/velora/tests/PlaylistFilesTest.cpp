// ".qpl" files on disk: reading the three-line entries, writing them back, line breaks in
// values, the folder from the environment, and the names a playlist may take.
#include "playlist/PlaylistFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace velora {
namespace {

namespace fs = std::filesystem;

struct Scratch {
    fs::path dir;
    Scratch()
    {
        char tmpl[] = "/tmp/velora-qpl-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    ~Scratch() { fs::remove_all(dir); }
    std::string write(const std::string& name, const std::string& text)
    {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
};

std::string Slurp(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<QplEntry> ReadFile(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "r");
    EXPECT_NE(f, nullptr);
    auto entries = ReadQpl(f);
    fclose(f);
    return entries;
}

TEST(PlaylistFiles, ReadsEntriesInFileOrderAndSkipsComments)
{
    Scratch s;
    auto path = s.write("Rock.qpl",
                        "# my list\n"
                        "URL   0=file:///music/a.mp3\n"
                        "MIME  0=audio/mpeg\n"
                        "TITLE 0=First\\nSecond line\n"
                        "\n"
                        ".hidden\n"
                        "URL   7=http://127.0.0.1:8000/stream\r\n"
                        "MIME  7=audio/mpeg\r\n"
                        "TITLE 7=\r\n"
                        "URL   2=file:///music/orphan.wav\n"
                        "MIME  2=audio/x-wav\n");
    auto entries = ReadFile(path);
    ASSERT_EQ(entries.size(), 2u);  // the last entry has no TITLE line
    EXPECT_EQ(entries[0].url, "file:///music/a.mp3");
    EXPECT_EQ(entries[0].mime, "audio/mpeg");
    EXPECT_EQ(entries[0].title, "First\nSecond line");
    EXPECT_EQ(entries[1].url, "http://127.0.0.1:8000/stream");
    EXPECT_EQ(entries[1].title, "");
    // A value ends at '^'; a line without '=' counts for nothing.
    auto caret = s.write("Caret.qpl", "URL   0=a^b\nnonsense\nMIME  0=\nTITLE 0=t\n");
    entries = ReadFile(caret);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].url, "a");
    EXPECT_EQ(entries[0].mime, "");
}

TEST(PlaylistFiles, WritesThreeLinesPerEntryAndLineBreaksSurviveRereading)
{
    Scratch s;
    const std::vector<QplEntry> entries = {
        {"file:///music/a.mp3", "audio/mpeg", "Two\nlines"},
        {"file:///music/b.wav", "audio/x-wav", ""},
        {"file:///music/c.wav", "audio/x-wav", "Dos\r\nline\rbreaks"},
    };
    const std::string path = (s.dir / "List.qpl").string();
    ASSERT_EQ(WriteQplFile(path, entries), 0);
    EXPECT_EQ(Slurp(path),
              "URL   0=file:///music/a.mp3\nMIME  0=audio/mpeg\nTITLE 0=Two\\nlines\n"
              "URL   1=file:///music/b.wav\nMIME  1=audio/x-wav\nTITLE 1=\n"
              "URL   2=file:///music/c.wav\nMIME  2=audio/x-wav\nTITLE 2=Dos\\nline\\nbreaks\n");
    auto back = ReadFile(path);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].title, "Two\nlines");
    EXPECT_EQ(back[1].url, "file:///music/b.wav");
    EXPECT_EQ(back[2].title, "Dos\nline\nbreaks");
}

// Entries whose values the reader would change are refused by name before they are written:
// "^" ends a value, a carriage return and a backslash before "n" come back as line feeds, a
// line over 254 characters is cut, a tab in the URL would split the editor's entry text. What
// the writer takes, it writes so that the reader gives back the same.
TEST(PlaylistFiles, TheWriterTakesOnlyWhatTheReaderReadsBackTheSame)
{
    Scratch s;
    const std::string url264 = "file:///music/" + std::string(246, 'u') + ".mp3";
    ASSERT_EQ(url264.size(), 264u);
    const std::pair<QplEntry, std::string> refused[] = {
        {{"file:///music/AC^DC - Back.mp3", "audio/mpeg", "AC^DC - Back.mp3"}, "'^'"},
        {{"file:///music/a.mp3", "audio/mpeg", "AC^DC"}, "'^'"},
        {{"file:///music/new\\nsongs/a.mp3", "audio/mpeg", "a.mp3"}, "backslash before 'n'"},
        {{"file:///music/a.mp3", "audio/mpeg", "one\rtwo"}, "carriage return"},
        {{url264, "audio/mpeg", "long"}, "254 characters"},
        {{"file:///music/a.mp3", "audio/mpeg", std::string(300, 't')}, "254 characters"},
        {{"file:///music/a\tb.mp3", "audio/mpeg", "tab"}, "tab"},
    };
    for (const auto& [entry, reason] : refused) {
        const char* problem = QplEntryProblem(entry, 0);
        ASSERT_NE(problem, nullptr) << entry.url << " " << entry.title;
        EXPECT_NE(std::string(problem).find(reason), std::string::npos) << problem;
    }
    // The longest value a line holds: 254 characters less "URL   ", the number and "=".
    const QplEntry longest{std::string(254 - 8, 'u'), "audio/mpeg", std::string(254 - 8 - 2, 't') + "\n"};
    EXPECT_EQ(QplEntryProblem(longest, 9), nullptr);
    EXPECT_NE(QplEntryProblem(longest, 10), nullptr);  // one more digit in the number
    const std::vector<QplEntry> taken = {
        longest,
        {"file:///music/back\\slash.mp3", "audio/mpeg", "Two\nlines and a \\"},
        {"http://127.0.0.1:8000/a b?x=1&y=%5E", "", ""},
    };
    for (size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(QplEntryProblem(taken[i], i), nullptr) << i;
    const std::string path = (s.dir / "Back.qpl").string();
    ASSERT_EQ(WriteQplFile(path, taken), 0);
    bool whole = false;
    FILE* in = fopen(path.c_str(), "r");
    ASSERT_NE(in, nullptr);
    const auto back = ReadQpl(in, &whole);
    fclose(in);
    EXPECT_TRUE(whole);
    ASSERT_EQ(back.size(), taken.size());
    for (size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(back[i].url, taken[i].url);
        EXPECT_EQ(back[i].mime, taken[i].mime);
        EXPECT_EQ(back[i].title, taken[i].title);
    }
}

std::vector<QplEntry> Tracks(std::initializer_list<int> numbers)
{
    std::vector<QplEntry> list;
    for (int n : numbers)
        list.push_back(
            {"file:///music/track " + std::to_string(n) + ".mp3", "audio/mpeg", "track " + std::to_string(n)});
    return list;
}

// The merged list's titles, or "clash".
std::vector<std::string> Merged(const std::vector<QplEntry>& asRead, const std::vector<QplEntry>& mine,
                                const std::vector<QplEntry>& theirs)
{
    std::vector<QplMerged> merged;
    if (!MergeQpl(asRead, mine, theirs, merged)) return {"clash"};
    std::vector<std::string> titles;
    for (const QplMerged& m : merged) titles.push_back((m.fromMine ? mine : theirs).at(m.index).title);
    return titles;
}

std::vector<std::string> Titles(const std::vector<QplEntry>& list)
{
    std::vector<std::string> titles;
    for (const QplEntry& e : list) titles.push_back(e.title);
    return titles;
}

// Two windows' edits of one list merged against the list both read: each side's moves, additions
// and removals are kept; moves of the same entries to different places clash.
TEST(PlaylistFiles, TwoEditsOfOneListMergeWithTheirOrder)
{
    const auto read = Tracks({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // The other window moved track 10 first; this one copied track 1 after track 4.
    EXPECT_EQ(Merged(read, Tracks({1, 2, 3, 4, 1, 5, 6, 7, 8, 9, 10}), Tracks({10, 1, 2, 3, 4, 5, 6, 7, 8, 9})),
              Titles(Tracks({10, 1, 2, 3, 4, 1, 5, 6, 7, 8, 9})));
    // The same the other way round: this window moved, the other added.
    EXPECT_EQ(Merged(read, Tracks({10, 1, 2, 3, 4, 5, 6, 7, 8, 9}), Tracks({1, 2, 3, 4, 1, 5, 6, 7, 8, 9, 10})),
              Titles(Tracks({10, 1, 2, 3, 4, 1, 5, 6, 7, 8, 9})));
    // Both added after one entry (the file's first), and each removed one.
    EXPECT_EQ(Merged(read, Tracks({1, 2, 3, 40, 4, 5, 6, 7, 8, 9}), Tracks({2, 3, 45, 4, 5, 6, 7, 8, 9, 10})),
              Titles(Tracks({2, 3, 45, 40, 4, 5, 6, 7, 8, 9})));
    // Additions at the very start and the very end.
    EXPECT_EQ(Merged(Tracks({1, 2}), Tracks({0, 1, 2}), Tracks({1, 2, 3})), Titles(Tracks({0, 1, 2, 3})));
    // An entry the other side removed is not brought back by a move here.
    EXPECT_EQ(Merged(read, Tracks({5, 1, 2, 3, 4, 6, 7, 8, 9, 10}), Tracks({1, 2, 3, 4, 6, 7, 8, 9, 10})),
              Titles(Tracks({1, 2, 3, 4, 6, 7, 8, 9, 10})));
    // The same move on both sides is one move; different moves of the same entries clash.
    EXPECT_EQ(Merged(Tracks({1, 2, 3}), Tracks({3, 1, 2}), Tracks({3, 1, 2, 4})), Titles(Tracks({3, 1, 2, 4})));
    EXPECT_EQ(Merged(Tracks({1, 2, 3}), Tracks({3, 1, 2}), Tracks({2, 3, 1})), (std::vector<std::string>{"clash"}));
    // The same entry twice: the second one removed here, an entry added there.
    EXPECT_EQ(Merged(Tracks({1, 1, 2}), Tracks({1, 2}), Tracks({1, 1, 2, 3})), Titles(Tracks({1, 2, 3})));
    // Unchanged here: the file's list, with this window's entries where they are the same.
    std::vector<QplMerged> merged;
    ASSERT_TRUE(MergeQpl(Tracks({1, 2, 3}), Tracks({1, 2, 3}), Tracks({3, 9, 1}), merged));
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_TRUE(merged[0].fromMine && merged[0].index == 2);
    EXPECT_TRUE(!merged[1].fromMine && merged[1].index == 1);
    EXPECT_TRUE(merged[2].fromMine && merged[2].index == 0);
}

// Two lists of 100,000 entries that differ everywhere merge in about the time of reading them.
TEST(PlaylistFiles, LongListsMergeInLinearTime)
{
    std::vector<QplEntry> read, mine, theirs;
    for (int i = 0; i < 100000; ++i) read.push_back({"file:///music/" + std::to_string(i) + ".mp3", "audio/mpeg", ""});
    // This window removed every third entry and added one after every seventh; the other window
    // moved the last entry first and added one after every fifth.
    for (int i = 0; i < 100000; ++i) {
        if (i % 3 != 1) mine.push_back(read[i]);
        if (i % 7 == 0) mine.push_back({"file:///mine/" + std::to_string(i) + ".mp3", "audio/mpeg", ""});
    }
    theirs.push_back(read.back());
    for (int i = 0; i + 1 < 100000; ++i) {
        theirs.push_back(read[i]);
        if (i % 5 == 0) theirs.push_back({"file:///theirs/" + std::to_string(i) + ".mp3", "audio/mpeg", ""});
    }
    std::vector<QplMerged> merged;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(MergeQpl(read, mine, theirs, merged));
    const auto took = std::chrono::steady_clock::now() - start;
    // 66,667 kept, 14,286 added here, 20,000 added there.
    EXPECT_EQ(merged.size(), 66667u + 14286u + 20000u);
    EXPECT_EQ(merged.front().fromMine, true);
    EXPECT_EQ((merged.front().fromMine ? mine : theirs)[merged.front().index].url, "file:///music/99999.mp3");
    // Quadratic work would take minutes; this is a bound no machine under load comes near.
    EXPECT_LT(took, std::chrono::seconds(30));
}

TEST(PlaylistFiles, FolderComesFromTheEnvironmentOnceAndIsMadeOnDemand)
{
    Scratch s;
    const std::string given = (s.dir / "lists" / "deep").string() + "/";
    setenv("PLAYLIST_DIR", given.c_str(), 1);
    ResetPlaylistDirName();
    EXPECT_EQ(GetPlaylistDirName(), given);
    setenv("PLAYLIST_DIR", "/elsewhere/", 1);
    EXPECT_EQ(GetPlaylistDirName(), given);  // kept from the first use
    unsetenv("PLAYLIST_DIR");
    ResetPlaylistDirName();
    setenv("HOME", s.dir.c_str(), 1);
    EXPECT_EQ(GetPlaylistDirName(), s.dir.string() + "/.ph/playlist/");
    ResetPlaylistDirName();

    EXPECT_TRUE(MakePlaylistDir(given));
    struct stat st;
    ASSERT_EQ(stat(given.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0777u);
    // Below a file nothing can be made.
    s.write("plain", "x");
    EXPECT_FALSE(MakePlaylistDir((s.dir / "plain" / "sub/").string()));
}

TEST(PlaylistFiles, NamesTakeLettersDigitsBlanksDashesUnderscoresAndParentheses)
{
    const std::string good = "My list-2_(old) 7";
    EXPECT_TRUE(IsPlaylistNameText(good.data(), good.size()));
    for (const char* bad : {"a/b", "..", "x.qpl", "tab\t", "semi;"})
        EXPECT_FALSE(IsPlaylistNameText(bad, strlen(bad))) << bad;
    EXPECT_TRUE(IsPlaylistNameText("", 0));
}

// Whether a file was read whole: only a file of entry lines (blank and comment lines aside) was.
TEST(PlaylistFiles, TellsWhetherAFileWasReadWhole)
{
    const std::string entry = "URL   0=file:///music/a.mp3\nMIME  0=audio/mpeg\nTITLE 0=A\n";
    const std::pair<std::string, bool> cases[] = {
        {entry, true},
        {"\n" + entry + "\r\n", true},
        {"URL   0=file:///a.mp3\r\nMIME  0=\r\nTITLE 0=\r\n", true},
        {"", true},
        {"# note\n" + entry, true},  // comments hold no entry: read past
        {".hidden\n" + entry, true},
        {entry + "URL   1=file:///music/b.mp3\n", false},  // no title line
        {entry + "garbage\n", false},
        {entry + "VOLUME 0=3\n", false},
        {"URL   0=file:///a^b.mp3\nMIME  0=\nTITLE 0=\n", false},  // a value cut short
        {"URL   0=" + std::string(300, 'u') + "\nMIME  0=\nTITLE 0=\n", false},
        {std::string("URL   0=a\0b\nMIME  0=\nTITLE 0=\n", 27), false},
    };
    for (const auto& [text, whole] : cases) {
        FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
        if (text.empty()) in = fopen("/dev/null", "r");
        ASSERT_NE(in, nullptr);
        bool read = !whole;
        ReadQpl(in, &read);
        fclose(in);
        EXPECT_EQ(read, whole) << text.substr(0, 80);
    }
    // An over-long line is one line: what follows its first 254 characters is never read as a
    // line of its own.
    const std::string injected = "TITLE 0=" + std::string(246, 't') + "URL   9=file:///evil\nTITLE 1=x\n";
    FILE* in = fmemopen(const_cast<char*>(injected.data()), injected.size(), "r");
    ASSERT_NE(in, nullptr);
    const auto entries = ReadQpl(in);
    fclose(in);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].url, "");
    EXPECT_EQ(entries[1].url, "");
}

}  // namespace
}  // namespace velora
