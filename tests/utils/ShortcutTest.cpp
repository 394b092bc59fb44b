/*
 * Tests IsDirectory and CreateShortcut, each case against a fresh skeleton prefix with COM
 * entered. ShortcutPrefix records the drive_c tree when it is built and again after each user.reg
 * edit, so Added reports only what the call under test created. Most cases also read the target
 * back out of the .lnk, compare user.reg before and after, and require that no registry key is
 * left open. The last group registers a fake class object for the shell link class, so that a
 * failed creation, a missing IPersistFile, the calls the link receives and its reference count can
 * all be observed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

#include "platform/core/CodePage.h"
#include "platform/core/ErrorTexts.h"
#include "platform/core/SetupError.h"
#include "platform/files/PathMapping.h"
#include "platform/files/PrefixRoot.h"
#include "platform/registry/PrefixSkeleton.h"
#include "platform/registry/WinRegistry.h"
#include "platform/shell/Com.h"
#include "platform/shell/ShellLink.h"
#include "support/LnkReader.h"
#include "support/ScratchDir.h"
#include "support/TestFiles.h"
#include "utils/mUtils.h"

namespace fs = std::filesystem;
using testing_support::ScopedPrefix;

using namespace cp936::literals;

namespace {

// The target of most cases. With no display name, its file name without the extension gives the
// link name "Korvane.lnk".
const std::string kExe = "C:\\Program Files\\Korvane\\Korvane.exe";

// The message of the error a shortcut to kExe raises; "" when there is none.
std::string ShortcutError(ShortcutPlace place, const std::string& group = "",
                          const std::string& display = "") {
    // Only core::SetupError is caught; any other exception leaves the helper and fails the test.
    try {
        CreateShortcut(kExe, place, group, display);
    } catch (const core::SetupError& error) {
        return error.Message();
    }
    return {};
}

// A fresh skeleton prefix with COM entered; knows where the skeleton's shell folders are.
class ShortcutPrefix {
public:
    ShortcutPrefix() {
        // The skeleton prefix is ensured before COM is entered and before the home folder is
        // looked up beneath it.
        registry::EnsurePrefix();
        win::CoInitialize(nullptr);
        // home_ ends up holding the last entry listed under drive_c/users, turned into the code
        // page, so it is the user's home only when the skeleton holds a single user folder.
        for (const auto& entry : fs::directory_iterator(scoped_.prefix() / "drive_c/users")) {
            home_ = "C:\\users\\" + cp936::FromUtf8(entry.path().filename().string());
        }
        // Taken after setup, so the skeleton's own files never count as added.
        before_ = Tree();
    }
    // Balances the CoInitialize in the constructor.
    ~ShortcutPrefix() { win::CoUninitialize(); }

    fs::path userReg() const { return scoped_.prefix() / "user.reg"; }

    // "{desktop}", "{programs}", "{sendto}", "{startmenu}" in text become the skeleton's folders.
    std::string Expand(std::string text) const {
        const std::string roaming = home_ + "\\AppData\\Roaming\\Microsoft\\Windows";
        const std::pair<std::string, std::string> folders[] = {
            {"{desktop}", home_ + "\\Desktop"},
            {"{programs}", roaming + "\\Start Menu\\Programs"},
            {"{sendto}", roaming + "\\SendTo"},
            {"{startmenu}", roaming + "\\Start Menu"},
        };
        // Every occurrence of each placeholder is replaced. Searching from the start again ends
        // because the folder texts hold no braces of their own.
        for (const auto& [name, folder] : folders) {
            for (auto at = text.find(name); at != std::string::npos; at = text.find(name))
                text.replace(at, name.size(), folder);
        }
        return text;
    }

    // Replaces the line of value name in the Shell Folders key ("" removes it).
    void SetShellFolderLine(const std::string& name, const std::string& line) {
        std::string reg = test_files::Read(userReg());
        // The value line is found by its quoted name followed by '='. The ASSERT only leaves this
        // helper, so the test goes on to its next statement.
        const auto at = reg.find("\"" + name + "\"=");
        ASSERT_NE(at, std::string::npos) << name;
        const auto end = reg.find('\n', at) + 1;
        // An empty line removes the old line together with its newline. Otherwise the new line
        // takes the old one's place.
        reg.replace(at, end - at, line.empty() ? "" : line + "\n");
        test_files::Write(userReg(), reg);
        // Taken again, so Added counts only what later calls make.
        before_ = Tree();
    }

    void AppendToUserReg(const std::string& text) {
        test_files::Write(userReg(), test_files::Read(userReg()) + text);
        before_ = Tree();
    }

    // Every file and folder below the prefix, as Windows paths below C: where they are.
    std::set<std::string> Tree() const {
        std::set<std::string> paths;
        // Only drive_c is walked, so user.reg, which sits at the prefix root, never appears here.
        for (const auto& entry : fs::recursive_directory_iterator(scoped_.prefix() / "drive_c")) {
            paths.insert(files::WindowsPath(entry.path()));
        }
        // std::set keeps the paths sorted, which set_difference in Added requires.
        return paths;
    }

    // What appeared since the prefix was set up.
    std::set<std::string> Added() const {
        std::set<std::string> added;
        const auto now = Tree();
        // Only paths present now and absent from before_ are kept. A removed file is not reported.
        std::set_difference(now.begin(), now.end(), before_.begin(), before_.end(),
                            std::inserter(added, added.end()));
        return added;
    }

    const std::string& home() const { return home_; }

private:
    ScopedPrefix scoped_;
    std::string home_;
    std::set<std::string> before_;
};

// Covers any letter case, a trailing backslash, the drive root, a file, a missing path, a drive
// with no mapping and the empty string.
TEST(IsDirectory, FoldersOnly) {
    ShortcutPrefix prefix;
    test_files::Write(files::HostPath("C:\\file.txt"), "x");
    EXPECT_TRUE(IsDirectory("C:\\windows"));
    EXPECT_TRUE(IsDirectory("c:\\WINDOWS\\"));
    EXPECT_TRUE(IsDirectory("C:\\"));
    EXPECT_FALSE(IsDirectory("C:\\file.txt"));
    EXPECT_FALSE(IsDirectory("C:\\missing"));
    EXPECT_FALSE(IsDirectory("Q:\\"));
    EXPECT_FALSE(IsDirectory(""));
}

// One placement case. link and folders may use the placeholders that Expand knows. When valueLine
// is set, it is handed to SetShellFolderLine before the call.
struct PlacementCase {
    const char* what;
    std::string target;
    ShortcutPlace place;
    std::string group;
    std::string display;
    std::optional<std::pair<std::string, std::string>> valueLine;  // Shell Folders line replaced
    std::string link;                                              // where the link is made
    std::vector<std::string> folders;                              // folders made on the way
};

TEST(CreateShortcut, PlacesAndNames) {
    const std::string cheng = "誠"_gbk;  // D5 5C: its trail byte is the byte of "\"
    // The expected names follow the cases. A display name is cut after its last backslash or
    // colon, and an ASCII period ends it, while a full-width period does not. Without a display
    // name, the target's file name minus its extension is used. A missing or empty Shell Folders
    // value puts the link under C:\.
    const PlacementCase cases[] = {
        {"empty display name",
         kExe,
         ShortcutPlace::Desktop,
         "",
         "",
         {},
         "{desktop}\\Korvane.lnk",
         {}},
        {"ASCII period",
         kExe,
         ShortcutPlace::Desktop,
         "",
         "Korvane V3.50",
         {},
         "{desktop}\\Korvane V3.lnk",
         {}},
        {"full-width period",
         kExe,
         ShortcutPlace::Desktop,
         "",
         "Korvane机器设备管理系统 V3．50"_gbk,
         {},
         "{desktop}\\Korvane机器设备管理系统 V3．50.lnk"_gbk,
         {}},
        {"backslash in name",
         kExe,
         ShortcutPlace::Desktop,
         "",
         "Tools\\Korvane",
         {},
         "{desktop}\\Korvane.lnk",
         {}},
        {"colon in name",
         kExe,
         ShortcutPlace::Desktop,
         "",
         "D:Korvane:Main",
         {},
         "{desktop}\\Main.lnk",
         {}},
        {"target without extension",
         "C:\\Tools\\run",
         ShortcutPlace::Desktop,
         "",
         "",
         {},
         "{desktop}\\run.lnk",
         {}},
        {"period in a folder name",
         "C:\\My.Tools\\run",
         ShortcutPlace::Desktop,
         "",
         "",
         {},
         "{desktop}\\run.lnk",
         {}},
        {"5C trail byte in the name",
         kExe,
         ShortcutPlace::Desktop,
         "",
         cheng + "a",
         {},
         "{desktop}\\" + cheng + "a.lnk",
         {}},
        {"5C trail byte in the target",
         "C:\\x\\" + cheng + ".exe",
         ShortcutPlace::Desktop,
         "",
         "",
         {},
         "{desktop}\\" + cheng + ".lnk",
         {}},
        {"SendTo", kExe, ShortcutPlace::SendTo, "", "K", {}, "{sendto}\\K.lnk", {}},
        {"StartMenu", kExe, ShortcutPlace::StartMenu, "", "K", {}, "{startmenu}\\K.lnk", {}},
        {"group made",
         kExe,
         ShortcutPlace::Programs,
         "G",
         "K",
         {},
         "{programs}\\G\\K.lnk",
         {"{programs}\\G"}},
        {"nested group",
         kExe,
         ShortcutPlace::Programs,
         "A\\B",
         "K",
         {},
         "{programs}\\A\\B\\K.lnk",
         {"{programs}\\A", "{programs}\\A\\B"}},
        {"empty group", kExe, ShortcutPlace::Programs, "", "K", {}, "{programs}\\K.lnk", {}},
        {"group name ending in 5C trail byte",
         kExe,
         ShortcutPlace::Programs,
         cheng,
         "K",
         {},
         "{programs}\\" + cheng + "\\K.lnk",
         {"{programs}\\" + cheng}},
        {"desktop value missing",
         kExe,
         ShortcutPlace::Desktop,
         "",
         "",
         std::pair{"Desktop", ""},
         "C:\\Korvane.lnk",
         {}},
        {"desktop value empty",
         kExe,
         ShortcutPlace::Desktop,
         "",
         "",
         std::pair{"Desktop", "\"Desktop\"=\"\""},
         "C:\\Korvane.lnk",
         {}},
        {"programs value missing",
         kExe,
         ShortcutPlace::Programs,
         "Group",
         "K",
         std::pair{"Programs", ""},
         "C:\\Group\\K.lnk",
         {"C:\\Group"}},
        {"programs value unexpanded type",
         kExe,
         ShortcutPlace::Programs,
         "G",
         "K",
         std::pair{"Programs", "\"Programs\"=str(2):\"C:\\\\Menu\""},
         "C:\\Menu\\G\\K.lnk",
         {"C:\\Menu", "C:\\Menu\\G"}},
    };
    // Each case gets its own prefix, and SCOPED_TRACE names it in any failure.
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.what);
        ShortcutPrefix prefix;
        if (c.valueLine) prefix.SetShellFolderLine(c.valueLine->first, c.valueLine->second);
        // Read after the value line is set, so the check below covers only CreateShortcut.
        const std::string reg = test_files::Read(prefix.userReg());
        CreateShortcut(c.target, c.place, c.group, c.display);

        const std::string link = prefix.Expand(c.link);
        std::set<std::string> expected = {link};
        for (const std::string& folder : c.folders) expected.insert(prefix.Expand(folder));
        // Exactly the link and the folders made on the way: no other file or folder may appear.
        EXPECT_EQ(prefix.Added(), expected);
        // The link must point at the target, compared in UTF-8.
        EXPECT_EQ(lnk_reader::LocalPath(files::HostPath(link)), cp936::ToUtf8(c.target));
        EXPECT_EQ(test_files::Read(prefix.userReg()), reg);
        // Each registry key the call opened has been closed again.
        EXPECT_EQ(win::OpenKeyCount(), 0u);
    }
}

// Runs the desktop link and the three group links in sequence, including two targets that are not
// programs.
TEST(CreateShortcut, ExistingGroupAndFourCallsInARow) {
    ShortcutPrefix prefix;
    const std::string reg = test_files::Read(prefix.userReg());
    const std::string dir = "C:\\Program Files\\Korvane";
    const std::string group = "Korvane软件"_gbk;
    const struct {
        std::string target;
        ShortcutPlace place;
        std::string display;
        std::string link;
    } calls[] = {
        {dir + "\\Korvane.exe", ShortcutPlace::Desktop, "Korvane机器设备管理系统 V3．50"_gbk,
         "{desktop}\\Korvane机器设备管理系统 V3．50.lnk"_gbk},
        {dir + "\\Korvane.exe", ShortcutPlace::Programs, "Korvane通用机器设备管理系统V3．50"_gbk,
         "{programs}\\" + group + "\\" + "Korvane通用机器设备管理系统V3．50.lnk"_gbk},
        {dir + "\\软件使用必读.txt"_gbk, ShortcutPlace::Programs, "软件使用必读"_gbk,
         "{programs}\\" + group + "\\" + "软件使用必读.lnk"_gbk},
        {dir + "\\使用说明书.pdf"_gbk, ShortcutPlace::Programs, "使用说明书"_gbk,
         "{programs}\\" + group + "\\" + "使用说明书.lnk"_gbk},
    };
    // The group folder is expected once, although three calls place links in it.
    std::set<std::string> expected = {prefix.Expand("{programs}\\" + group)};
    for (const auto& call : calls) {
        // Only the Programs calls get the group. The desktop link takes an empty one.
        CreateShortcut(call.target, call.place, call.place == ShortcutPlace::Programs ? group : "",
                       call.display);
        const std::string link = prefix.Expand(call.link);
        expected.insert(link);
        EXPECT_EQ(lnk_reader::LocalPath(files::HostPath(link)), cp936::ToUtf8(call.target));
    }
    EXPECT_EQ(prefix.Added(), expected);
    EXPECT_EQ(test_files::Read(prefix.userReg()), reg);  // the skeleton has every key it needs

    // A call again replaces its link and makes nothing new.
    CreateShortcut(calls[3].target, ShortcutPlace::Programs, group, calls[3].display);
    // The set is unchanged: the fourth link already existed and its folder too.
    EXPECT_EQ(prefix.Added(), expected);
}

// Without the GrpConv key the call creates that key, yet the link still lands at the root of C:.
TEST(CreateShortcut, QuickLaunchWithoutItsKeyCreatesTheKeyAndLinksInTheRoot) {
    ShortcutPrefix prefix;
    const std::string reg = test_files::Read(prefix.userReg());
    CreateShortcut(kExe, ShortcutPlace::QuickLaunch, "", "");
    EXPECT_EQ(prefix.Added(), std::set<std::string>{"C:\\Korvane.lnk"});
    const std::string after = test_files::Read(prefix.userReg());
    ASSERT_EQ(after.substr(0, reg.size()), reg);
    // The text added to user.reg must begin with the new GrpConv key line.
    EXPECT_EQ(after.substr(reg.size())
                  .rfind("\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\GrpConv] ", 0),
              0u)
        << after.substr(reg.size());

    // With the key and its value in place, the value names the folder.
    prefix.AppendToUserReg(
        "\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\GrpConv\\\\MapGroups] 1\n"
        "\"Quick Launch\"=\"C:\\\\windows\"\n");
    CreateShortcut(kExe, ShortcutPlace::QuickLaunch, "", "Q");
    // The second link goes to the folder named by the Quick Launch value, and the first link,
    // already there, is not counted again.
    EXPECT_EQ(prefix.Added(), std::set<std::string>{"C:\\windows\\Q.lnk"});
    EXPECT_EQ(win::OpenKeyCount(), 0u);
}

// A file named G blocks the group folder G\H, so the link goes into Programs itself. The file was
// written after setup, so it counts as added.
TEST(CreateShortcut, GroupThatCannotBeMadeFallsBackToPrograms) {
    ShortcutPrefix prefix;
    test_files::Write(files::HostPath(prefix.Expand("{programs}\\G")), "a file stands in the way");
    CreateShortcut(kExe, ShortcutPlace::Programs, "G\\H", "K");
    EXPECT_EQ(prefix.Added(), (std::set<std::string>{prefix.Expand("{programs}\\G"),
                                                     prefix.Expand("{programs}\\K.lnk")}));
}

// Each line gives the value a type or text that cannot be used as a folder: a dword, binary hex, a
// str(7) value, and a string with \x escapes. Each must raise the ShellFolderUnknown error for
// that value's name.
TEST(CreateShortcut, FolderValuesThatCannotBeUsedRaiseNamedErrors) {
    const struct {
        ShortcutPlace place;
        std::string name;
        std::string line;
        std::string message;
    } cases[] = {
        {ShortcutPlace::Desktop, "Desktop", "\"Desktop\"=dword:00000001",
         core::error_texts::ShellFolderUnknown("Desktop")},
        {ShortcutPlace::Desktop, "Desktop", "\"Desktop\"=hex:43,00",
         core::error_texts::ShellFolderUnknown("Desktop")},
        {ShortcutPlace::Programs, "Programs", "\"Programs\"=str(7):\"C:\\\\a\\0\"",
         core::error_texts::ShellFolderUnknown("Programs")},
        {ShortcutPlace::Desktop, "Desktop", "\"Desktop\"=\"C:\\\\\\xd83d\\xde00\"",
         core::error_texts::ShellFolderUnknown("Desktop")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ShortcutPrefix prefix;
        prefix.SetShellFolderLine(c.name, c.line);
        const std::string reg = test_files::Read(prefix.userReg());
        EXPECT_EQ(ShortcutError(c.place, "G", "K"), c.message);
        // The error comes before any folder or link is made and before user.reg changes.
        EXPECT_TRUE(prefix.Added().empty());
        EXPECT_EQ(test_files::Read(prefix.userReg()), reg);
        EXPECT_EQ(win::OpenKeyCount(), 0u);
    }
}

TEST(CreateShortcut, BadSurroundingsNeverCrashNorRewriteTheRegistry) {
    {
        SCOPED_TRACE("user.reg that cannot be parsed: the link goes to the root of the drive");
        ShortcutPrefix prefix;
        // Registry text that cannot be parsed counts as no Desktop value at all, so the link falls
        // back to C:\.
        prefix.AppendToUserReg("this line is not registry text\n");
        const std::string reg = test_files::Read(prefix.userReg());
        CreateShortcut(kExe, ShortcutPlace::Desktop, "", "");
        EXPECT_EQ(prefix.Added(), std::set<std::string>{"C:\\Korvane.lnk"});
        EXPECT_EQ(test_files::Read(prefix.userReg()), reg);
    }
    {
        SCOPED_TRACE("desktop folder that is a file: no link, no error");
        ShortcutPrefix prefix;
        const fs::path desktop = files::HostPath(prefix.Expand("{desktop}"));
        // The desktop folder is replaced by a file. The call must neither throw nor overwrite it.
        fs::remove(desktop);
        test_files::Write(desktop, "in the way");
        EXPECT_NO_THROW(CreateShortcut(kExe, ShortcutPlace::Desktop, "", ""));
        EXPECT_EQ(test_files::Read(desktop), "in the way");
    }
    {
        SCOPED_TRACE("desktop on a drive whose link points nowhere: no link, no error");
        ShortcutPrefix prefix;
        // D: maps to a host path that does not exist, and Desktop is moved onto D:.
        fs::create_symlink("/nonexistent/korvane", files::PrefixRoot() / "dosdevices/d:");
        prefix.SetShellFolderLine("Desktop", "\"Desktop\"=\"D:\\\\Desktop\"");
        EXPECT_NO_THROW(CreateShortcut(kExe, ShortcutPlace::Desktop, "", ""));
        EXPECT_TRUE(prefix.Added().empty());
    }
}

// ---- Failure injection through a registered class object ----

// A stand-in link object: counts its live references, records the calls, and may lack
// IPersistFile.
class FakeLink final : public win::IShellLinkA, public win::IPersistFile {
public:
    // live refers to a counter outside the object, so a test can still check the count after the
    // object has been handed out.
    FakeLink(bool persist, int& live) : persist_(persist), live_(live) {}
    // IUnknown and IShellLinkA both give the same IShellLinkA base, and IPersistFile is given only
    // when persist_ is set. Each success adds one reference, so live counts the references still
    // held.
    win::HRESULT QueryInterface(const win::IID& iid, void** object) override {
        if (iid == win::IID_IUnknown || iid == win::IID_IShellLinkA) {
            *object = static_cast<win::IShellLinkA*>(this);
        } else if (iid == win::IID_IPersistFile && persist_) {
            *object = static_cast<win::IPersistFile*>(this);
        } else {
            *object = nullptr;
            return win::E_NOINTERFACE;
        }
        AddRef();
        return win::S_OK;
    }
    win::ULONG AddRef() override {
        ++live_;
        return static_cast<win::ULONG>(++references_);
    }
    // Never deletes: the test owns the object.
    win::ULONG Release() override {
        --live_;
        return static_cast<win::ULONG>(--references_);
    }
    win::HRESULT SetPath(const char* file) override {
        paths.push_back(file);
        return win::S_OK;
    }
    win::HRESULT Save(const char16_t* fileName, win::BOOL remember) override {
        saves.emplace_back(fileName);
        remembered = remember;
        return win::S_OK;
    }

    std::vector<std::string> paths;
    std::vector<std::u16string> saves;
    // -1 stays until Save is called, so a test can tell "never saved" apart from a saved FALSE or
    // TRUE.
    win::BOOL remembered = -1;

private:
    bool persist_;
    int& live_;
    int references_ = 0;
};

class FakeFactory final : public win::IClassFactory {
public:
    // link may stay null only when failure holds a failed code, since CreateInstance then returns
    // before using it.
    explicit FakeFactory(FakeLink* made = nullptr) : link(made) {}
    win::HRESULT QueryInterface(const win::IID& iid, void** object) override {
        *object = iid == win::IID_IClassFactory || iid == win::IID_IUnknown ? this : nullptr;
        return *object ? win::S_OK : win::E_NOINTERFACE;
    }
    // The factory lives on the stack, so its count is fixed and Release never frees it.
    win::ULONG AddRef() override { return 1; }
    win::ULONG Release() override { return 1; }
    // A failed code set in failure is returned as it is. Otherwise the instance is the one
    // FakeLink, obtained through its QueryInterface, so the caller holds one counted reference.
    win::HRESULT CreateInstance(win::IUnknown*, const win::IID& iid, void** object) override {
        if (win::FAILED(failure)) return failure;
        return link->QueryInterface(iid, object);
    }
    win::HRESULT LockServer(win::BOOL) override { return win::S_OK; }

    win::HRESULT failure = win::S_OK;
    FakeLink* link;
};

// Registers factory for the shell link class for one scope.
class Registered {
public:
    // REGCLS_MULTIPLEUSE lets every CreateShortcut within the scope get an object from the same
    // factory.
    explicit Registered(FakeFactory& factory) {
        win::CoRegisterClassObject(win::CLSID_ShellLink, &factory, win::CLSCTX_INPROC_SERVER,
                                   win::REGCLS_MULTIPLEUSE, &cookie_);
    }
    ~Registered() { win::CoRevokeClassObject(cookie_); }

private:
    // Set by the registration and needed to revoke it.
    win::DWORD cookie_ = 0;
};

// A prefix whose shell link class is the fake.
struct InjectedLink {
    // Members are built in their declared order: the prefix (which enters COM) first, live before
    // the link that refers to it, and the registration last. Destruction runs in reverse, so the
    // class object is revoked before COM is left.
    explicit InjectedLink(bool persist)
        : link(persist, live), factory(&link), registered(factory) {}

    ShortcutPrefix prefix;
    int live = 0;
    FakeLink link;
    FakeFactory factory;
    Registered registered;
};

// An unknown code is reported by its number, and a known one by its text.
TEST(CreateShortcutFailures, LinkObjectThatCannotBeMadeTouchesNothing) {
    const struct {
        win::HRESULT code;
        std::string message;
    } cases[] = {
        {static_cast<win::HRESULT>(0x8004DEAD), "OLE error 8004dead"},
        {win::REGDB_E_CLASSNOTREG, "Class not registered"},
    };
    for (const auto& c : cases) {
        ShortcutPrefix prefix;
        FakeFactory factory;
        factory.failure = c.code;
        Registered registered(factory);
        const std::string reg = test_files::Read(prefix.userReg());
        // QuickLaunch would create a registry key, Programs a folder: neither happens.
        EXPECT_EQ(ShortcutError(ShortcutPlace::QuickLaunch), c.message);
        // Both calls use a single factory, and each must fail before touching the registry or the
        // disk.
        EXPECT_EQ(ShortcutError(ShortcutPlace::Programs, "Group"), c.message);
        EXPECT_TRUE(prefix.Added().empty());
        EXPECT_EQ(test_files::Read(prefix.userReg()), reg);
    }
}

TEST(CreateShortcutFailures, ObjectWithoutPersistFileIsReleasedAndTouchesNothing) {
    InjectedLink injected(false);
    const std::string reg = test_files::Read(injected.prefix.userReg());
    // The IShellLinkA reference from creation must be released, and SetPath must not be called.
    EXPECT_EQ(ShortcutError(ShortcutPlace::QuickLaunch), "Interface not supported");
    EXPECT_EQ(injected.live, 0);
    EXPECT_TRUE(injected.link.paths.empty());
    EXPECT_TRUE(injected.prefix.Added().empty());
    EXPECT_EQ(test_files::Read(injected.prefix.userReg()), reg);
}

TEST(CreateShortcutFailures, TheLinkObjectGetsTheTargetAndThePathAndIsReleased) {
    InjectedLink injected(true);
    const FakeLink& link = injected.link;
    ShortcutPrefix& prefix = injected.prefix;

    // An empty group: the path keeps the two backslashes the rule gives.
    CreateShortcut(kExe, ShortcutPlace::Programs, "", "使用说明书"_gbk);
    EXPECT_EQ(link.paths, std::vector<std::string>{kExe});
    ASSERT_EQ(link.saves.size(), 1u);
    // The empty group leaves two backslashes between the Programs folder and the link name.
    EXPECT_EQ(link.saves[0],
              cp936::ToUtf16(prefix.Expand("{programs}\\\\") + "使用说明书.lnk"_gbk));
    // Save receives FALSE for its remember argument.
    EXPECT_EQ(link.remembered, 0);
    EXPECT_EQ(injected.live, 0);

    // A registry error after the object was made: released too, nothing saved.
    prefix.SetShellFolderLine("Desktop", "\"Desktop\"=dword:00000000");
    EXPECT_EQ(ShortcutError(ShortcutPlace::Desktop),
              core::error_texts::ShellFolderUnknown("Desktop"));
    // Still one save: the registry error stops the call before Save.
    EXPECT_EQ(link.saves.size(), 1u);
    EXPECT_EQ(injected.live, 0);
    EXPECT_EQ(win::OpenKeyCount(), 0u);
}

}  // namespace
