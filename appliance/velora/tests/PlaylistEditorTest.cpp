// The playlist editor on real ".qpl" files: reading folders lazily, the clipboard (copy, cut,
// paste of folders and entries), renaming and deleting playlists and their files, names that
// are taken or hold refused characters, saving; and the active playlist's window.
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "playlist/Controller.h"
#include "PaneFixture.h"
#include "panes/Panes.h"
#include "playlist/PlaylistEditor.h"
#include "playlist/PlaylistFiles.h"

namespace velora::testing {
namespace {

using namespace photon;
namespace t = photon::test;
namespace fs = std::filesystem;

class PlaylistEditor : public PaneTest {
protected:
    void SetUp() override
    {
        PaneTest::SetUp();
        dir = GetPlaylistDirName();
        fs::remove_all(dir);
    }
    void TearDown() override
    {
        if (PtWidget_t* editor = t::Find("playlistEditorDlg")) PtDestroyWidget(editor);
        if (PtWidget_t* active = t::Find("playlistActiveDlg")) PtDestroyWidget(active);
        t::RunUntilIdle();
        fs::remove_all(dir);
        PaneTest::TearDown();
    }
    void Write(const std::string& name, const std::string& text)
    {
        fs::create_directories(dir);
        std::ofstream(dir + name) << text;
    }
    std::string Read(const std::string& name)
    {
        std::ifstream in(dir + name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    PtWidget_t* Tree() { return t::Find("playlist"); }
    PtTreeItem_t* Folder(const char* name)
    {
        for (PtTreeItem_t* f = PtTreeRootItem(Tree()); f; f = f->brother)
            if (std::string(f->string) == name) return f;
        return nullptr;
    }
    static size_t CountChildren(PtTreeItem_t* folder)
    {
        size_t n = 0;
        for (PtTreeItem_t* e = folder ? folder->son : nullptr; e; e = e->brother) ++n;
        return n;
    }
    static std::vector<std::string> Texts(PtTreeItem_t* first)
    {
        std::vector<std::string> out;
        for (; first; first = first->brother) out.push_back(first->string);
        return out;
    }
    std::set<std::string> Folders()
    {
        auto texts = Texts(PtTreeRootItem(Tree()));
        return {texts.begin(), texts.end()};
    }
    void Name(const char* text)
    {
        PtSetResource(t::Find("pl_name_field"), Pt_ARG_TEXT_STRING, text, 0);
        t::Click(t::Find("plPropertiesOk"));
    }
    // Starts one case of this program as a process of its own on the same display, with
    // `variable` ("NAME=value") set and the command `wrapper` (e.g. a mount namespace's) in
    // front; -1 when it could not be started.
    pid_t StartCase(const std::string& testCase, const std::string& variable, std::vector<std::string> wrapper = {})
    {
        const std::string filter = "--gtest_filter=PlaylistEditor." + testCase;
        const std::string name = variable.substr(0, variable.find('=') + 1);
        std::vector<char*> env;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, name.c_str(), name.size()) != 0) env.push_back(*e);
        env.push_back(const_cast<char*>(variable.c_str()));
        env.push_back(nullptr);
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        wrapper.push_back(self);
        wrapper.push_back(filter);
        std::vector<char*> argv;
        for (std::string& a : wrapper) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t child = -1;
        return posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), env.data()) == 0 ? child : -1;
    }
    // The case's exit status, or -1 when it did not end within two minutes.
    static int FinishCase(pid_t child)
    {
        if (child < 0) return -1;
        int status = -1;
        for (int i = 0; i < 2400 && waitpid(child, &status, WNOHANG) != child; ++i) {
            if (i == 2399) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                return -1;
            }
            t::RunUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int RunCase(const std::string& testCase, const std::string& variable, std::vector<std::string> wrapper = {})
    {
        return FinishCase(StartCase(testCase, variable, std::move(wrapper)));
    }
    // Waits (the window kept live) until the other window's process has made the file.
    static bool Await(const std::string& file)
    {
        for (int i = 0; i < 2400 && !fs::exists(file); ++i) {
            t::RunUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return fs::exists(file);
    }
    static void Touch(const std::string& file, const std::string& text = "") { std::ofstream(file) << text; }
    // Brings this process's editor over the other's, so that real input reaches it.
    void Front()
    {
        PtWindowToFront(t::Find("playlistEditorDlg"));
        t::RunUntilIdle();
    }
    // What a playlist's file holds, as the editor shows its entries.
    std::vector<std::string> FileTexts(const std::string& name)
    {
        std::vector<std::string> texts;
        FILE* in = fopen((dir + name).c_str(), "r");
        if (!in) return {"(no file)"};
        for (const QplEntry& e : ReadQpl(in)) texts.push_back(e.url + "\t" + e.title);
        fclose(in);
        return texts;
    }
    static std::string Joined(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        return text;
    }
    std::string dir;
};

std::string Qpl(const std::vector<QplEntry>& entries)
{
    std::string text;
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string n = std::to_string(i);
        text += "URL   " + n + "=" + entries[i].url + "\nMIME  " + n + "=" + entries[i].mime + "\nTITLE " + n + "=" +
                entries[i].title + "\n";
    }
    return text;
}

TEST_F(PlaylistEditor, AnEmptyFolderShowsOnePlaylistAndWritesNothingUnchanged)
{
    OnOpenPlaylistEditor(nullptr, nullptr, nullptr);
    t::RunUntilIdle();
    ASSERT_NE(Tree(), nullptr);
    EXPECT_EQ(IsPlaylistEditorRealized(), 1);
    EXPECT_EQ(Folders(), (std::set<std::string>{"Playlist1"}));
    PtDestroyWidget(t::Find("playlistEditorDlg"));
    t::RunUntilIdle();
    EXPECT_EQ(IsPlaylistEditorRealized(), 0);
    EXPECT_FALSE(fs::exists(dir + "Playlist1.qpl"));
}

TEST_F(PlaylistEditor, ClipboardRenameDeleteAndSaveOnRealFiles)
{
    Write("Rock.qpl",
          "URL   0=file:///music/a.mp3\nMIME  0=audio/mpeg\nTITLE 0=Alpha\\nLive\n"
          "URL   1=file:///music/b.mp3\nMIME  1=\nTITLE 1=Beta\n");
    Write("Jazz.qpl", "URL   0=http://127.0.0.1:9/jazz\nMIME  0=audio/mpeg\nTITLE 0=Stream\n");
    Write("notes.txt", "not a playlist\n");
    OnOpenPlaylistEditor(nullptr, nullptr, nullptr);
    t::RunUntilIdle();
    ASSERT_EQ(Folders(), (std::set<std::string>{"Rock", "Jazz"}));
    PtTreeItem_t* rock = Folder("Rock");
    PtTreeItem_t* jazz = Folder("Jazz");
    EXPECT_EQ(rock->son, nullptr);  // read when first opened
    PtTreeExpand(Tree(), rock, nullptr);
    // An entry without a MIME type takes the one its URL resolves to.
    EXPECT_EQ(Texts(rock->son),
              (std::vector<std::string>{"file:///music/a.mp3\tAlpha\nLive", "file:///music/b.mp3\tBeta"}));
    EXPECT_STREQ(static_cast<const char*>(rock->son->brother->data), "audio/mpeg");

    // The edit menu: without a current item everything is off; on a folder rename is on.
    PtTreeGoto(Tree(), nullptr);
    t::Click(t::Find("playlistEditButton"));
    if (PtTreeGetCurrent(Tree()) == nullptr) {
        for (const char* item :
             {"plEditCut", "plEditCopy", "plEditPaste", "plEditDelete", "plEditRename", "plEditActivate"})
            EXPECT_TRUE(t::Flags(t::Find(item)) & Pt_BLOCKED) << item;
    }
    if (PtWidget_t* menu = t::Find("playlist_edit_menu")) PtDestroyWidget(menu);
    t::RunUntilIdle();
    PtTreeGoto(Tree(), rock);
    t::Click(t::Find("playlistEditButton"));
    ASSERT_NE(t::Find("playlist_edit_menu"), nullptr);
    EXPECT_FALSE(t::Flags(t::Find("plEditRename")) & Pt_BLOCKED);
    EXPECT_TRUE(t::Flags(t::Find("plEditPaste")) & Pt_BLOCKED);  // nothing to paste yet
    if (PtWidget_t* menu = t::Find("playlist_edit_menu")) PtDestroyWidget(menu);

    // Copy a folder and paste it on another: its entries come first in that folder; the
    // clipboard keeps them for another paste.
    PtTreeGoto(Tree(), rock);
    OnPlaylistEditCopy(nullptr, nullptr, nullptr);
    PtTreeGoto(Tree(), jazz);
    OnPlaylistEditPaste(nullptr, nullptr, nullptr);
    EXPECT_EQ(Texts(jazz->son),
              (std::vector<std::string>{"file:///music/a.mp3\tAlpha\nLive", "file:///music/b.mp3\tBeta",
                                        "http://127.0.0.1:9/jazz\tStream"}));
    // Cut an entry (Ctrl+X) and paste it after another.
    PtTreeGoto(Tree(), jazz->son);
    t::Key(Tree(), 'x', Pk_KM_Ctrl);
    EXPECT_EQ(Texts(jazz->son).size(), 2u);
    EXPECT_STREQ(PtTreeGetCurrent(Tree())->string, "file:///music/b.mp3\tBeta");
    PtTreeGoto(Tree(), jazz->son->brother);
    OnPlaylistEditPaste(nullptr, nullptr, nullptr);
    EXPECT_EQ(Texts(jazz->son),
              (std::vector<std::string>{"file:///music/b.mp3\tBeta", "http://127.0.0.1:9/jazz\tStream",
                                        "file:///music/a.mp3\tAlpha\nLive"}));

    // A new playlist and a renamed one cannot take a name that is in use.
    t::Click(t::Find("playlistNewFolderButton"));
    ASSERT_NE(t::Find("pl_name_field"), nullptr);
    Name("Rock");
    EXPECT_EQ(ErrorText(), "A playlist named 'Rock' already exists");
    CloseError();
    ASSERT_NE(t::Find("pl_name_field"), nullptr);  // the dialog stays for another name
    // The name field refuses characters a file name must not hold.
    PtSetResource(t::Find("pl_name_field"), Pt_ARG_TEXT_STRING, "", 0);
    t::TypeText(t::Find("pl_name_field"), "Mix/(2)");
    EXPECT_EQ(t::Text(t::Find("pl_name_field")), "Mix(2)");
    t::Click(t::Find("plPropertiesOk"));
    EXPECT_EQ(t::Find("pl_name_field"), nullptr);
    EXPECT_EQ(Folders(), (std::set<std::string>{"Rock", "Jazz", "Mix(2)"}));

    PtTreeGoto(Tree(), jazz);
    t::Click(t::Find("playlistRenameButton"));
    EXPECT_EQ(t::Text(t::Find("pl_name_field")), "Jazz");
    Name("Mix(2)");
    EXPECT_EQ(ErrorText(), "A playlist named 'Mix(2)' already exists");
    CloseError();
    Name("Smooth Jazz");
    EXPECT_FALSE(fs::exists(dir + "Jazz.qpl"));
    EXPECT_TRUE(fs::exists(dir + "Smooth Jazz.qpl"));
    EXPECT_STREQ(jazz->string, "Smooth Jazz");

    // Saving writes the playlists whose entries were read; line breaks are kept escaped.
    t::Click(t::Find("playlistSaveButton"));
    EXPECT_EQ(Read("Smooth Jazz.qpl"),
              "URL   0=file:///music/b.mp3\nMIME  0=audio/mpeg\nTITLE 0=Beta\n"
              "URL   1=http://127.0.0.1:9/jazz\nMIME  1=audio/mpeg\nTITLE 1=Stream\n"
              "URL   2=file:///music/a.mp3\nMIME  2=audio/mpeg\nTITLE 2=Alpha\\nLive\n");
    EXPECT_EQ(Read("Mix(2).qpl"), "");
    EXPECT_EQ(Read("Rock.qpl"),
              "URL   0=file:///music/a.mp3\nMIME  0=audio/mpeg\nTITLE 0=Alpha\\nLive\n"
              "URL   1=file:///music/b.mp3\nMIME  1=audio/mpeg\nTITLE 1=Beta\n");

    // Deleting a playlist removes its file; the selection moves to its next sibling.
    PtTreeGoto(Tree(), Folder("Rock"));
    PtTreeItem_t* after = Folder("Rock")->brother;
    t::Click(t::Find("playlistDeleteButton"));
    EXPECT_FALSE(fs::exists(dir + "Rock.qpl"));
    EXPECT_EQ(Folders(), (std::set<std::string>{"Smooth Jazz", "Mix(2)"}));
    if (after) {
        EXPECT_EQ(PtTreeGetCurrent(Tree()), after);
    }
    Screenshot(t::Find("playlistEditorDlg"), "velora-playlist-editor.png");

    // Closing the editor after a change saves; the files read back as they were shown.
    PtTreeGoto(Tree(), Folder("Mix(2)"));
    OnPlaylistEditPaste(nullptr, nullptr, nullptr);  // the cut entry, once more
    PtDestroyWidget(t::Find("playlistEditorDlg"));
    t::RunUntilIdle();
    FILE* in = fopen((dir + "Mix(2).qpl").c_str(), "r");
    ASSERT_NE(in, nullptr);
    auto entries = ReadQpl(in);
    fclose(in);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].title, "Alpha\nLive");
}

// A row highlighted and then Ctrl+clicked shows nothing highlighted: Delete, Cut and Copy then
// act on nothing, and Save writes the files as they were.
TEST_F(PlaylistEditor, WithNothingHighlightedTheEditingKeysActOnNothing)
{
    ASSERT_TRUE(t::HaveRealInput());
    const std::string rock =
        "URL   0=file:///music/a.mp3\nMIME  0=audio/mpeg\nTITLE 0=Alpha\n"
        "URL   1=file:///music/b.mp3\nMIME  1=audio/mpeg\nTITLE 1=Beta\n";
    const std::string jazz = "URL   0=http://127.0.0.1:9/jazz\nMIME  0=audio/mpeg\nTITLE 0=Stream\n";
    Write("Rock.qpl", rock);
    Write("Jazz.qpl", jazz);
    OnOpenPlaylistEditor(nullptr, nullptr, nullptr);
    t::RunUntilIdle();
    ASSERT_EQ(Folders(), (std::set<std::string>{"Rock", "Jazz"}));
    // The list's rows, counted from 1: the playlists in the order the editor shows them.
    const auto folders = Texts(PtTreeRootItem(Tree()));
    const int rockRow = folders[0] == "Rock" ? 1 : 2;
    auto editingKeys = [this] {
        t::RealKey(Tree(), "Delete");
        t::RealKey(Tree(), "x", Pk_KM_Ctrl);
        t::RealKey(Tree(), "c", Pk_KM_Ctrl);
    };

    // A playlist: highlighted, then Ctrl+clicked. The click on the other one gives the list the
    // keyboard; the Ctrl+click is then not the second click of a double click.
    t::RealClickRow(Tree(), 3 - rockRow);
    PtTreeGoto(Tree(), Folder("Rock"));
    ASSERT_EQ(PtTreeGetCurrent(Tree()), Folder("Rock"));
    t::RealClickRow(Tree(), rockRow, Pk_KM_Ctrl);
    EXPECT_EQ(PtTreeGetCurrent(Tree()), nullptr);
    editingKeys();
    ASSERT_NE(Folder("Rock"), nullptr);
    EXPECT_EQ(Read("Rock.qpl"), rock);

    // Nothing was copied or cut: pasting on the other playlist adds nothing.
    PtTreeExpand(Tree(), Folder("Jazz"), nullptr);
    PtTreeGoto(Tree(), Folder("Jazz"));
    OnPlaylistEditPaste(nullptr, nullptr, nullptr);
    EXPECT_EQ(Texts(Folder("Jazz")->son), (std::vector<std::string>{"http://127.0.0.1:9/jazz\tStream"}));
    Screenshot(t::Find("playlistEditorDlg"), "velora-playlist-nothing-highlighted.png");

    t::RealClick(t::Find("playlistSaveButton"));
    EXPECT_EQ(Read("Rock.qpl"), rock);
    EXPECT_EQ(Read("Jazz.qpl"), jazz);

    // Delete still works on what is highlighted: the playlist and its file go.
    PtTreeGoto(Tree(), Folder("Jazz"));
    ASSERT_EQ(PtTreeGetCurrent(Tree()), Folder("Jazz"));
    t::RealKey(Tree(), "Delete");
    EXPECT_EQ(Folders(), (std::set<std::string>{"Rock"}));
    EXPECT_FALSE(fs::exists(dir + "Jazz.qpl"));
}

// A playlist file the editor could not read whole (a 20,000-byte line, a line it does not
// understand, an entry whose URL no plug-in plays) is kept byte for byte when the editor saves,
// and the user who saves is told; a file read whole is written as before, one with comment
// lines too (they hold no entry).
TEST_F(PlaylistEditor, AFileNotReadWholeIsNeverWrittenBackAndTheUserIsTold)
{
    const std::map<std::string, std::string> kept = {
        {"Long.qpl", "URL   0=file:///music/" + std::string(20000, 'a') + ".mp3\nMIME  0=audio/mpeg\nTITLE 0=Long\n"},
        {"Odd.qpl", "URL   0=file:///music/a.mp3\nMIME  0=audio/mpeg\nTITLE 0=A\nVOLUME 0=11\n"},
        {"Cut.qpl", "URL   0=file:///music/a.mp3\nMIME  0=audio/mpeg\nTITLE 0=A\nURL   1=file:///music/b.mp3\n"},
        {"Unplayable.qpl",
         "URL   0=file:///music/a.mp3\nMIME  0=audio/mpeg\nTITLE 0=A\nURL   1=file:///music/b.xyz\nMIME  1=\nTITLE 1=B\n"}};
    for (const auto& [name, text] : kept) Write(name, text);
    Write("Good.qpl", "URL   0=file:///music/g.mp3\nMIME  0=audio/mpeg\nTITLE 0=G\n");
    Write("Noted.qpl", "# favourites\nURL   0=file:///music/a.mp3\nMIME  0=audio/mpeg\nTITLE 0=A\n");
    OnOpenPlaylistEditor(nullptr, nullptr, nullptr);
    t::RunUntilIdle();
    for (const char* name : {"Long", "Odd", "Noted", "Cut", "Unplayable", "Good"}) {
        ASSERT_NE(Folder(name), nullptr) << name;
        PtTreeExpand(Tree(), Folder(name), nullptr);
        if (!ErrorText().empty()) CloseError();
    }
    // What could be read is shown: the entry before the one no plug-in plays.
    EXPECT_EQ(Texts(Folder("Unplayable")->son), (std::vector<std::string>{"file:///music/a.mp3\tA"}));
    // A change, then a save of every playlist read.
    PtTreeGoto(Tree(), Folder("Good")->son);
    OnPlaylistEditCopy(nullptr, nullptr, nullptr);
    for (const char* name : {"Unplayable", "Odd", "Good", "Noted"}) {
        PtTreeGoto(Tree(), Folder(name));
        OnPlaylistEditPaste(nullptr, nullptr, nullptr);
    }
    if (!ErrorText().empty()) CloseError();
    t::RealClick(t::Find("playlistSaveButton"));
    for (const auto& [name, text] : kept) {
        EXPECT_EQ(Read(name), text) << name;
        EXPECT_NE(ErrorText().find("Playlist file " + dir + name + " was not read whole"), std::string::npos)
            << ErrorText();
    }
    EXPECT_EQ(ErrorText().find("Good.qpl"), std::string::npos);
    CloseError();
    EXPECT_EQ(Read("Noted.qpl"),
              "URL   0=file:///music/g.mp3\nMIME  0=audio/mpeg\nTITLE 0=G\n"
              "URL   1=file:///music/a.mp3\nMIME  1=audio/mpeg\nTITLE 1=A\n");
    EXPECT_EQ(Read("Good.qpl"),
              "URL   0=file:///music/g.mp3\nMIME  0=audio/mpeg\nTITLE 0=G\n"
              "URL   1=file:///music/g.mp3\nMIME  1=audio/mpeg\nTITLE 1=G\n");
    PtDestroyWidget(t::Find("playlistEditorDlg"));
    t::RunUntilIdle();
    for (const auto& [name, text] : kept) EXPECT_EQ(Read(name), text) << name;
}

// Add File with nothing selected goes into the existing first playlist: its entries stay.
TEST_F(PlaylistEditor, AddFileWithNothingSelectedKeepsTheExistingFirstPlaylist)
{
    Write("Playlist1.qpl",
          "URL   0=file:///music/a.mp3\nMIME  0=audio/mpeg\nTITLE 0=A\n"
          "URL   1=file:///music/b.mp3\nMIME  1=audio/mpeg\nTITLE 1=B\n");
    OnOpenPlaylistEditor(nullptr, nullptr, nullptr);
    t::RunUntilIdle();
    ASSERT_NE(Folder("Playlist1"), nullptr);
    ASSERT_EQ(PtTreeGetCurrent(Tree()), nullptr);
    t::AnswerFileSelection("/music/c.mp3", Pt_FSDIALOG_BTN1);
    t::RealClick(t::Find("playlistNewFileButton"));
    if (!ErrorText().empty()) CloseError();
    EXPECT_EQ(Texts(PtTreeRootItem(Tree())), (std::vector<std::string>{"Playlist1"}));
    t::RealClick(t::Find("playlistSaveButton"));
    const std::string saved = Read("Playlist1.qpl");
    EXPECT_EQ(saved.find("URL   0=file:///music/a.mp3\nMIME  0=audio/mpeg\nTITLE 0=A\n"
                         "URL   1=file:///music/b.mp3\nMIME  1=audio/mpeg\nTITLE 1=B\n"
                         "URL   2=file:///music/c.mp3\n"),
              0u)
        << saved;
}

// The second window of the test below, run as a program of its own on the same display when
// VELORA_SECOND_EDITOR names the playlist folder: it reads both playlists, adds one entry to
// each by real clicks, saves and ends.
TEST_F(PlaylistEditor, SecondWindowAddsAndSaves)
{
    const char* shared = std::getenv("VELORA_SECOND_EDITOR");
    if (!shared) GTEST_SKIP() << "run by TwoWindowsSavingOnePlaylistKeepEachOthersEntries";
    setenv("PLAYLIST_DIR", shared, 1);
    ResetPlaylistDirName();
    OnOpenPlaylistEditor(nullptr, nullptr, nullptr);
    t::RunUntilIdle();
    ASSERT_NE(Folder("Shared"), nullptr);
    ASSERT_NE(Folder("Other"), nullptr);
    PtTreeExpand(Tree(), Folder("Shared"), nullptr);
    PtTreeExpand(Tree(), Folder("Other"), nullptr);
    PtTreeGoto(Tree(), Folder("Shared")->son->brother);
    t::AnswerFileSelection("/music/track 40.mp3", Pt_FSDIALOG_BTN1);
    t::RealClick(t::Find("playlistNewFileButton"));
    PtTreeGoto(Tree(), Folder("Other")->son);
    t::AnswerFileSelection("/music/other 2.mp3", Pt_FSDIALOG_BTN1);
    t::RealClick(t::Find("playlistNewFileButton"));
    t::RealClick(t::Find("playlistSaveButton"));
    if (!ErrorText().empty()) CloseError();
}

// Two windows of the player edit one playlist: B adds "track 40" and saves; A, which read the
// playlist before, adds "track 45" and saves. Both entries are kept, in their places, and A
// shows B's; another playlist that A read but never changed keeps what B saved in it.
TEST_F(PlaylistEditor, TwoWindowsSavingOnePlaylistKeepEachOthersEntries)
{
    auto qpl = [](const std::vector<std::pair<std::string, std::string>>& entries) {
        std::string text;
        for (size_t i = 0; i < entries.size(); ++i) {
            const std::string n = std::to_string(i);
            text += "URL   " + n + "=" + entries[i].first + "\nMIME  " + n + "=" + entries[i].second + "\nTITLE " + n +
                    "=" + entries[i].first.substr(entries[i].first.rfind('/') + 1) + "\n";
        }
        return text;
    };
    const std::string mpeg = "audio/mpeg";
    Write("Shared.qpl",
          qpl({{"file:///music/a.mp3", mpeg}, {"file:///music/b.mp3", mpeg}, {"file:///music/c.mp3", mpeg}}));
    Write("Other.qpl", qpl({{"file:///music/other 1.mp3", mpeg}}));
    OnOpenPlaylistEditor(nullptr, nullptr, nullptr);
    t::RunUntilIdle();
    PtTreeExpand(Tree(), Folder("Shared"), nullptr);
    PtTreeExpand(Tree(), Folder("Other"), nullptr);
    ASSERT_EQ(Texts(Folder("Shared")->son).size(), 3u);

    // B: this program again, on the same display, with the same playlist folder.
    ASSERT_EQ(RunCase("SecondWindowAddsAndSaves", "VELORA_SECOND_EDITOR=" + dir), 0);
    const std::string fromB = qpl({{"file:///music/a.mp3", mpeg},
                                   {"file:///music/b.mp3", mpeg},
                                   {"file:///music/track 40.mp3", ""},
                                   {"file:///music/c.mp3", mpeg}});
    const std::string otherFromB = qpl({{"file:///music/other 1.mp3", mpeg}, {"file:///music/other 2.mp3", ""}});
    ASSERT_EQ(Read("Shared.qpl"), fromB);
    ASSERT_EQ(Read("Other.qpl"), otherFromB);

    // A, by real clicks: "track 45" after c, then Save.
    t::RunUntilIdle();
    PtTreeGoto(Tree(), Folder("Shared")->son->brother->brother);
    t::AnswerFileSelection("/music/track 45.mp3", Pt_FSDIALOG_BTN1);
    t::RealClick(t::Find("playlistNewFileButton"));
    if (!ErrorText().empty()) CloseError();
    t::RealClick(t::Find("playlistSaveButton"));
    EXPECT_EQ(Read("Shared.qpl"), qpl({{"file:///music/a.mp3", mpeg},
                                       {"file:///music/b.mp3", mpeg},
                                       {"file:///music/track 40.mp3", ""},
                                       {"file:///music/c.mp3", mpeg},
                                       {"file:///music/track 45.mp3", ""}}));
    EXPECT_EQ(Read("Other.qpl"), otherFromB);
    EXPECT_EQ(Texts(Folder("Shared")->son),
              (std::vector<std::string>{"file:///music/a.mp3\ta.mp3", "file:///music/b.mp3\tb.mp3",
                                        "file:///music/track 40.mp3\ttrack 40.mp3", "file:///music/c.mp3\tc.mp3",
                                        "file:///music/track 45.mp3\ttrack 45.mp3"}));
    // Closing the editor writes nothing more.
    PtDestroyWidget(t::Find("playlistEditorDlg"));
    t::RunUntilIdle();
    EXPECT_EQ(Read("Other.qpl"), otherFromB);
}

// The case below in a mount namespace of its own: the playlist folder is a 64 KiB disk that fills,
// then is made read-only. Each Save clicked says in the window which list was not saved and why,
// leaves its file byte for byte as it was and nothing beside it, and keeps the change to be saved;
// once the disk takes it, the list is saved.
TEST_F(PlaylistEditor, ASaveThatFailsIsSaidAndKeepsTheOldFile)
{
    std::vector<std::string> wrapper = {"unshare", "--mount", "--propagation", "private"};
    if (getuid() != 0) wrapper.insert(wrapper.begin() + 1, "--map-root-user");
    std::string probe;
    for (const std::string& word : wrapper) probe += word + " ";
    if (std::system((probe + "true 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "no mount namespace of the test's own";
    const int status = RunCase("OnAFullOrReadOnlyDisk", "VELORA_OWN_MOUNTS=" + dir, wrapper);
    if (status == 77) GTEST_SKIP() << "no mount namespace of the test's own";
    EXPECT_EQ(status, 0);
}

TEST_F(PlaylistEditor, OnAFullOrReadOnlyDisk)
{
    const char* given = std::getenv("VELORA_OWN_MOUNTS");
    if (!given) GTEST_SKIP() << "run by ASaveThatFailsIsSaidAndKeepsTheOldFile";
    fs::create_directories(dir);
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0) std::_Exit(77);
    std::vector<QplEntry> songs;
    for (int i = 0; i < 45; ++i)
        songs.push_back({"file:///music/song number " + std::to_string(i + 1) + ".mp3", "audio/mpeg",
                         "song number " + std::to_string(i + 1)});
    const std::string old = Qpl(songs);
    Write("Songs.qpl", old);
    OnOpenPlaylistEditor(nullptr, nullptr, nullptr);
    t::RunUntilIdle();
    PtTreeExpand(Tree(), Folder("Songs"), nullptr);
    PtTreeGoto(Tree(), Folder("Songs")->son);
    t::AnswerFileSelection("/music/new song.mp3", Pt_FSDIALOG_BTN1);
    t::RealClick(t::Find("playlistNewFileButton"));
    if (!ErrorText().empty()) CloseError();
    ASSERT_EQ(CountChildren(Folder("Songs")), 46u);
    {
        std::ofstream fill(dir + "fill.bin", std::ios::binary);
        const std::string block(1024, 'f');
        while (fill.write(block.data(), block.size())) {}
    }
    t::RealClick(t::Find("playlistSaveButton"));
    EXPECT_EQ(ErrorText(), "Playlist file " + dir +
                               "Songs.qpl could not be saved: No space left on device. "
                               "The file is kept as it was");
    CloseError();
    EXPECT_EQ(Read("Songs.qpl"), old);
    EXPECT_EQ(g_bFileToSave, 1);
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"Songs.qpl", "fill.bin"}));

    fs::remove(dir + "fill.bin");
    ASSERT_EQ(::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=64k"), 0) << strerror(errno);
    t::RealClick(t::Find("playlistSaveButton"));
    EXPECT_EQ(ErrorText(), "Playlist file " + dir +
                               "Songs.qpl could not be saved: Read-only file system. "
                               "The file is kept as it was");
    CloseError();
    EXPECT_EQ(Read("Songs.qpl"), old);

    // Once the disk takes it, the change is saved.
    ASSERT_EQ(::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT, "size=64k"), 0) << strerror(errno);
    t::RealClick(t::Find("playlistSaveButton"));
    EXPECT_EQ(ErrorText(), "");
    songs.insert(songs.begin() + 1, QplEntry{"file:///music/new song.mp3", "", "new song.mp3"});
    EXPECT_EQ(Read("Songs.qpl"), Qpl(songs));
    EXPECT_EQ(g_bFileToSave, 0);

    // Closing the editor after a change it cannot write says so in the main window.
    PtTreeGoto(Tree(), Folder("Songs")->son);
    OnPlaylistEditCopy(nullptr, nullptr, nullptr);
    OnPlaylistEditPaste(nullptr, nullptr, nullptr);
    ASSERT_EQ(::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=64k"), 0) << strerror(errno);
    PtDestroyWidget(t::Find("playlistEditorDlg"));
    t::RunUntilIdle();
    EXPECT_EQ(ErrorText(), "Playlist file " + dir +
                               "Songs.qpl could not be saved: Read-only file system. "
                               "The file is kept as it was");
    CloseError();
    EXPECT_EQ(Read("Songs.qpl"), Qpl(songs));
    ::umount2(dir.c_str(), MNT_DETACH);
    if (::testing::Test::HasFailure()) std::_Exit(1);
}

// An entry the playlist file could not give back as it is ("^" ends a value, a backslash-n
// becomes a line break, a line longer than 254 characters is cut) is refused by name when it is
// added, and nothing is added; an entry that reads back the same is written and read back as it
// was added.
TEST_F(PlaylistEditor, AnEntryItsFileWouldChangeIsRefusedWhenAdded)
{
    Write("Mix.qpl", Qpl({{"file:///music/a.mp3", "audio/mpeg", "a"}}));
    OnOpenPlaylistEditor(nullptr, nullptr, nullptr);
    t::RunUntilIdle();
    PtTreeExpand(Tree(), Folder("Mix"), nullptr);
    const std::pair<std::string, std::string> refused[] = {
        {"/music/AC^DC - Back.mp3", "it holds a '^', which ends a value in a playlist file"},
        {"/music/new\\nsongs/a.mp3", "it holds a backslash before 'n', which a playlist file reads as a line break"},
        {"/music/" + std::string(300, 'x') + ".mp3",
         "its line would be longer than the 254 characters a playlist file line holds"},
    };
    for (const auto& [path, reason] : refused) {
        PtTreeGoto(Tree(), Folder("Mix")->son);
        t::AnswerFileSelection(path.c_str(), Pt_FSDIALOG_BTN1);
        t::RealClick(t::Find("playlistNewFileButton"));
        EXPECT_EQ(ErrorText(), "'file://" + path + "' cannot be kept in a playlist file: " + reason);
        CloseError();
        EXPECT_EQ(CountChildren(Folder("Mix")), 1u) << path;
    }
    const std::string fits = "/music/back\\slash " + std::string(200, 'y') + ".mp3";
    PtTreeGoto(Tree(), Folder("Mix")->son);
    t::AnswerFileSelection(fits.c_str(), Pt_FSDIALOG_BTN1);
    t::RealClick(t::Find("playlistNewFileButton"));
    if (!ErrorText().empty()) CloseError();
    t::RealClick(t::Find("playlistSaveButton"));
    EXPECT_EQ(ErrorText(), "");
    FILE* in = fopen((dir + "Mix.qpl").c_str(), "r");
    ASSERT_NE(in, nullptr);
    bool whole = false;
    const auto back = ReadQpl(in, &whole);
    fclose(in);
    EXPECT_TRUE(whole);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].url, "file://" + fits);
    EXPECT_EQ(back[1].title, fits.substr(7));
}

QplEntry Track(int n)
{
    return {"file:///music/track " + std::to_string(n) + ".mp3", "audio/mpeg", "track " + std::to_string(n)};
}
QplEntry OtherTrack(int n)
{
    return {"file:///music/other " + std::to_string(n) + ".mp3", "audio/mpeg", "other " + std::to_string(n)};
}

std::vector<QplEntry> Tracks(std::initializer_list<int> numbers)
{
    std::vector<QplEntry> list;
    for (int n : numbers) list.push_back(Track(n));
    return list;
}

std::vector<std::string> Shown(const std::vector<QplEntry>& entries)
{
    std::vector<std::string> texts;
    for (const QplEntry& e : entries) texts.push_back(e.url + "\t" + e.title);
    return texts;
}

// Window B of the test below, run as a program of its own on the same display when
// VELORA_WINDOW_B names the playlist folder: it moves, saves, renames and deletes by real keys and
// clicks, one step each time window A says it is done, and writes what it shows and what it was
// told beside the folder.
TEST_F(PlaylistEditor, WindowBMovesRenamesAndDeletes)
{
    const char* shared = std::getenv("VELORA_WINDOW_B");
    if (!shared) GTEST_SKIP() << "run by TwoWindowsKeepEachOthersMovesRenamesAndDeletions";
    const std::string sync = std::string(shared) + "sync/";
    setenv("PLAYLIST_DIR", shared, 1);
    ResetPlaylistDirName();
    OnOpenPlaylistEditor(nullptr, nullptr, nullptr);
    t::RunUntilIdle();
    ASSERT_NE(Folder("shared"), nullptr);
    ASSERT_NE(Folder("other"), nullptr);
    PtTreeExpand(Tree(), Folder("shared"), nullptr);
    PtTreeExpand(Tree(), Folder("other"), nullptr);
    // Track 10 cut and pasted first, then saved.
    PtTreeItem_t* last = Folder("shared")->son;
    while (last->brother) last = last->brother;
    PtTreeGoto(Tree(), last);
    Front();
    t::RealKey(Tree(), "x", Pk_KM_Ctrl);
    PtTreeGoto(Tree(), Folder("shared"));
    t::RealKey(Tree(), "v", Pk_KM_Ctrl);
    t::RealClick(t::Find("playlistSaveButton"));
    Touch(sync + "b1", Joined(Texts(Folder("shared")->son)) + "said:" + ErrorText());
    CloseError();
    // After A's save: Save takes in A's changes; then "other" renamed.
    ASSERT_TRUE(Await(sync + "a1"));
    Front();
    t::RealClick(t::Find("playlistSaveButton"));
    const std::string saidB2 = ErrorText();
    CloseError();
    Touch(sync + "b2.shown", Joined(Texts(Folder("shared")->son)) + "said:" + saidB2);
    PtTreeGoto(Tree(), Folder("other"));
    t::RealClick(t::Find("playlistRenameButton"));
    PtSetResource(t::Find("pl_name_field"), Pt_ARG_TEXT_STRING, "renamed", 0);
    t::RealClick(t::Find("plPropertiesOk"));
    ASSERT_NE(Folder("renamed"), nullptr);
    Touch(sync + "b2");
    // After A's paste into the list it had as "other": Save shows it; then the list is deleted.
    ASSERT_TRUE(Await(sync + "a2"));
    Front();
    t::RealClick(t::Find("playlistSaveButton"));
    const std::string saidB3 = ErrorText();
    CloseError();
    Touch(sync + "b3.shown", Joined(Texts(Folder("renamed")->son)) + "said:" + saidB3);
    PtTreeGoto(Tree(), Folder("renamed"));
    t::RealKey(Tree(), "Delete");
    ASSERT_EQ(Folder("renamed"), nullptr);
    Touch(sync + "b3");
    ASSERT_TRUE(Await(sync + "a3"));
}

// Two windows of the player edit the same lists, each by real keys and clicks, one after the
// other; after each save the file and both windows are compared. B moves track 10 first, A
// (which read the list before) copies track 1 after track 4: the file keeps both, and both
// windows show it. B renames "other"; A pastes into the list it showed as "other": A follows the
// rename and the file holds A's paste and the entries it had. B deletes that list; A's next save
// of a change to it writes nothing and says so, and the save after that keeps A's list.
TEST_F(PlaylistEditor, TwoWindowsKeepEachOthersMovesRenamesAndDeletions)
{
    const std::string sync = dir + "sync/";
    fs::create_directories(sync);
    Write("shared.qpl", Qpl(Tracks({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})));
    Write("other.qpl", Qpl({OtherTrack(1), OtherTrack(2), OtherTrack(3)}));
    OnOpenPlaylistEditor(nullptr, nullptr, nullptr);
    t::RunUntilIdle();
    PtTreeExpand(Tree(), Folder("shared"), nullptr);
    PtTreeExpand(Tree(), Folder("other"), nullptr);
    const pid_t b = StartCase("WindowBMovesRenamesAndDeletes", "VELORA_WINDOW_B=" + dir);
    ASSERT_GT(b, 0);
    struct Ender {
        pid_t pid;
        ~Ender()
        {
            if (pid <= 0) return;
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } ender{b};

    // B moved track 10 first.
    ASSERT_TRUE(Await(sync + "b1"));
    const auto moved = Shown(Tracks({10, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(FileTexts("shared.qpl"), moved);
    EXPECT_EQ(Read("sync/b1"), Joined(moved) + "said:");

    // A copies track 1 after track 4 and saves: B's move stays, A shows the file and is told.
    Front();
    PtTreeGoto(Tree(), Folder("shared")->son);
    t::RealKey(Tree(), "c", Pk_KM_Ctrl);
    PtTreeGoto(Tree(), Folder("shared")->son->brother->brother->brother);
    t::RealKey(Tree(), "v", Pk_KM_Ctrl);
    t::RealClick(t::Find("playlistSaveButton"));
    const auto merged = Shown(Tracks({10, 1, 2, 3, 4, 1, 5, 6, 7, 8, 9}));
    EXPECT_EQ(FileTexts("shared.qpl"), merged);
    EXPECT_EQ(Texts(Folder("shared")->son), merged);
    EXPECT_EQ(ErrorText(), "Playlist file " + dir +
                               "shared.qpl was changed by another window since it was read: its changes are kept "
                               "beside these");
    CloseError();
    Touch(sync + "a1");

    // B's Save took in A's copy and said so; B renamed "other".
    ASSERT_TRUE(Await(sync + "b2"));
    EXPECT_EQ(Read("sync/b2.shown"), Joined(merged) + "said:Playlist file " + dir +
                                         "shared.qpl was changed by another window since it was read: this window now "
                                         "shows its changes");
    EXPECT_FALSE(fs::exists(dir + "other.qpl"));

    // A pastes track 1 after "other 1" in the list it shows as "other", and saves: A follows the
    // rename, and the file keeps A's three entries and the paste.
    Front();
    PtTreeGoto(Tree(), Folder("other")->son);
    t::RealKey(Tree(), "v", Pk_KM_Ctrl);
    t::RealClick(t::Find("playlistSaveButton"));
    const auto pasted = Shown({OtherTrack(1), Track(1), OtherTrack(2), OtherTrack(3)});
    EXPECT_FALSE(fs::exists(dir + "other.qpl"));
    EXPECT_EQ(FileTexts("renamed.qpl"), pasted);
    EXPECT_EQ(Folder("other"), nullptr);
    ASSERT_NE(Folder("renamed"), nullptr);
    EXPECT_EQ(Texts(Folder("renamed")->son), pasted);
    EXPECT_EQ(ErrorText(), "Playlist other was renamed to renamed in another window: this window follows it");
    CloseError();
    Touch(sync + "a2");

    // B took in the paste, then deleted the list.
    ASSERT_TRUE(Await(sync + "b3"));
    EXPECT_EQ(Read("sync/b3.shown"), Joined(pasted) + "said:Playlist file " + dir +
                                         "renamed.qpl was changed by another window since it was read: this window "
                                         "now shows its changes");
    EXPECT_FALSE(fs::exists(dir + "renamed.qpl"));

    // A's change to the deleted list is not written, and A is told; saved again, it is kept.
    Front();
    PtTreeGoto(Tree(), Folder("renamed")->son);
    t::RealKey(Tree(), "v", Pk_KM_Ctrl);
    t::RealClick(t::Find("playlistSaveButton"));
    EXPECT_EQ(ErrorText(), "Playlist file " + dir +
                               "renamed.qpl was deleted in another window: this window's list was not saved. Save "
                               "again to keep it");
    CloseError();
    EXPECT_FALSE(fs::exists(dir + "renamed.qpl"));
    t::RealClick(t::Find("playlistSaveButton"));
    EXPECT_EQ(ErrorText(), "");
    const auto kept = Shown({OtherTrack(1), Track(1), Track(1), OtherTrack(2), OtherTrack(3)});
    EXPECT_EQ(FileTexts("renamed.qpl"), kept);
    EXPECT_EQ(Texts(Folder("renamed")->son), kept);
    Touch(sync + "a3");
    EXPECT_EQ(FinishCase(b), 0);
    ender.pid = -1;
}

// A reader racing the saves of a long list (as another window reading it while this one saves)
// finds each time a whole list, the one saved before or the one saved after, never one cut short.
TEST_F(PlaylistEditor, AReaderRacingASaveReadsAWholeList)
{
    std::vector<QplEntry> songs;
    for (int i = 0; i < 3000; ++i) songs.push_back(Track(i));
    Write("long.qpl", Qpl(songs));
    OnOpenPlaylistEditor(nullptr, nullptr, nullptr);
    t::RunUntilIdle();
    PtTreeExpand(Tree(), Folder("long"), nullptr);
    PtTreeGoto(Tree(), Folder("long")->son);
    OnPlaylistEditCopy(nullptr, nullptr, nullptr);
    std::atomic<bool> stop{false};
    std::vector<std::pair<bool, size_t>> reads;
    std::thread reader([&] {
        while (!stop) {
            FILE* in = fopen((dir + "long.qpl").c_str(), "r");
            if (!in) {
                reads.push_back({false, 0});
                continue;
            }
            bool whole = false;
            const size_t count = ReadQpl(in, &whole).size();
            fclose(in);
            reads.push_back({whole, count});
        }
    });
    for (int save = 1; save <= 20; ++save) {
        OnPlaylistEditPaste(nullptr, nullptr, nullptr);
        t::RealClick(t::Find("playlistSaveButton"));
    }
    stop = true;
    reader.join();
    EXPECT_EQ(ErrorText(), "");
    ASSERT_FALSE(reads.empty());
    size_t cut = 0;
    for (const auto& [whole, count] : reads)
        if (!whole || count < 3000 || count > 3020) ++cut;
    EXPECT_EQ(cut, 0u) << "of " << reads.size() << " reads";
    EXPECT_EQ(FileTexts("long.qpl").size(), 3020u);
}

// The Add URL dialog has a way out: Cancel closes it and adds nothing.
TEST_F(PlaylistEditor, AddUrlDialogCanBeCancelled)
{
    OnOpenPlaylistEditor(nullptr, nullptr, nullptr);
    t::RunUntilIdle();
    t::RealClick(t::Find("playlistNewUrlButton"));
    PtWidget_t* dialog = t::Find("playlistUrlAddDlg");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(PtWidgetIsRealized(dialog));
    Screenshot(dialog, "velora-add-url.png");
    ASSERT_NE(t::Find("playlistUrlCancelButton"), nullptr);
    t::RealClick(t::Find("playlistUrlCancelButton"));
    EXPECT_EQ(t::Find("playlistUrlAddDlg"), nullptr);
    EXPECT_EQ(PtTreeRootItem(Tree())->son, nullptr);
    EXPECT_EQ(g_bFileToSave, 0);
}

// The file selector of Add File fits the 1024x768 screen with its buttons on it: a real click
// on Cancel answers it, and nothing is added.
TEST_F(PlaylistEditor, FileSelectorFitsTheScreen)
{
    OnOpenPlaylistEditor(nullptr, nullptr, nullptr);
    t::RunUntilIdle();
    const std::string png = std::string(VELORA_SCREENSHOTS) + "/velora-file-open.png";
    t::AnswerDialogByClick("Cancel", png.c_str());
    t::RealClick(t::Find("playlistNewFileButton"));
    const t::DialogSeen seen = t::DialogsSeen().back();
    EXPECT_EQ(seen.kind, "file");
    EXPECT_TRUE(seen.button_on_screen);
    EXPECT_GE(seen.x, 0);
    EXPECT_GE(seen.y, 0);
    EXPECT_LE(seen.x + seen.width, 1024) << seen.width;
    EXPECT_LE(seen.y + seen.height, 768) << seen.height;
    EXPECT_TRUE(fs::exists(png));
    EXPECT_EQ(PtTreeRootItem(Tree())->son, nullptr);
}

TEST_F(PlaylistEditor, ActivePlaylistWindowListsTheTitles)
{
    OnOpenActivePlaylist(nullptr, nullptr, nullptr);
    t::RunUntilIdle();
    ASSERT_EQ(IsActivePlaylistRealized(), 1);
    EXPECT_EQ(t::Rows(t::Find("activePlaylistList")), (std::vector<std::string>{"Empty"}));
    for (const char* url : {"file:///music/one.wav", "file:///music/two.wav"}) {
        PlaylistItem item;
        item.url = url;
        ControllerAddItem(&item);
    }
    EXPECT_EQ(t::Rows(t::Find("activePlaylistList")), (std::vector<std::string>{"one.wav", "two.wav"}));
    ControllerDeleteAll();
    EXPECT_EQ(t::Rows(t::Find("activePlaylistList")), (std::vector<std::string>{"Empty"}));
}

}  // namespace
}  // namespace velora::testing
