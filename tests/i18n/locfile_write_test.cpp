// Writing and creating localization files: the exact bytes of a new file, when a close writes and
// when it must not, creation rules, a large round trip, failed writes that keep the old file, links,
// permissions and temporaries of the write-back, and the dropping of dead string records.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>

#include "i18n/locfile.h"
#include "lcu_fixture.h"

using namespace lcu;
using orvtest::ReadFileBytes;
using orvtest::RunInChild;
using orvtest::U;
using orvtest::WriteFileBytes;

namespace {

ino_t Inode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Names in the directory other than the given file: a write must leave no temporary behind.
std::vector<std::string> Others(const std::string& dir, const std::string& keep) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename() != keep) out.push_back(e.path().filename().string());
    return out;
}

class LocWrite : public LcuTest {
protected:
    // A file of three keys and a section, written by our own writer.
    void Seed(const std::string& name) {
        Layout l;
        l.sections = {{1, u"S"}};
        l.keys = {{0, u"a", u"1"}, {1, u"b", u"2"}, {0, u"c", u"3"}};
        WriteFileBytes(Path(name), Build(l));
    }
};

TEST_F(LocWrite, NewFileWithOneKeyIsByteExact) {
    I18nuniHandle* h = Get("new");
    const uint32_t t0 = uint32_t(std::time(nullptr));
    ASSERT_EQ(ORV_OK, i18nuni_FileCreate(h, 0, "creator-name-15"));
    EXPECT_EQ(0u, ReadFileBytes(Path("new")).size());  // empty until the close
    ASSERT_EQ(ORV_OK, i18nuni_AddKey(h, U(u"k"), U(u"v")));
    ASSERT_EQ(ORV_OK, i18nuni_FileClose(h));
    const uint32_t t1 = uint32_t(std::time(nullptr));
    const Bytes f = ReadFileBytes(Path("new"));
    ASSERT_EQ(128u + 768 + 8, f.size());
    EXPECT_EQ(Bytes({'L', 'O', 'C', 'F', 0, 1, 0xFE, 0xFF}), Bytes(f.begin(), f.begin() + 8));
    EXPECT_GE(Get32(f, 8), t0);
    EXPECT_LE(Get32(f, 8), t1);
    EXPECT_GE(Get32(f, 12), Get32(f, 8));
    EXPECT_LE(Get32(f, 12), t1);
    const std::string notice = std::string(orv::LocFile_DefaultNotice()).substr(0, 32);
    EXPECT_FALSE(notice.empty());
    EXPECT_EQ(notice, std::string(reinterpret_cast<const char*>(&f[16]), notice.size()));
    EXPECT_EQ(Bytes(32 - notice.size(), 0), Bytes(f.begin() + 16 + notice.size(), f.begin() + 48));
    auto text = [&](size_t at) { return std::string(reinterpret_cast<const char*>(&f[at])); };
    EXPECT_EQ("user", text(48));  // store type 2
    EXPECT_EQ("creator-name-15", text(64));
    EXPECT_EQ("creator-name-15", text(80));
    EXPECT_EQ(1, Get16(f, 96));
    EXPECT_EQ(1, Get16(f, 98));
    EXPECT_EQ(768u, Get32(f, 100));
    EXPECT_EQ(768u, Get32(f, 104));
    EXPECT_EQ(775u, Get32(f, 108));
    EXPECT_EQ(0x002C, Get16(f, 112));
    EXPECT_EQ(0x005C, Get16(f, 114));
    EXPECT_EQ(0, Get16(f, 116));
    EXPECT_EQ(0, Get16(f, 118));
    EXPECT_EQ(0u, Get32(f, 120));
    EXPECT_EQ(0u, Get32(f, 124));
    // Entry 0 in use, the other 63 unused with their slot numbers.
    EXPECT_EQ(Bytes({0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1}), Bytes(f.begin() + 128, f.begin() + 140));
    for (uint32_t n = 1; n < 64; ++n) {
        const Bytes e(f.begin() + EntryAt(n, 0), f.begin() + EntryAt(n, 12));
        EXPECT_EQ(Bytes({0xF1, 0xF2, 0xF3, 0xF4, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, uint8_t(n), 0}), e) << n;
    }
    EXPECT_EQ(Bytes({0, 'k', 0, 0, 0, 'v', 0, 0}), Bytes(f.end() - 8, f.end()));
    i18nuni_HandleFree(h);
}

TEST_F(LocWrite, CreateRules) {
    Seed("c");
    const Bytes seeded = ReadFileBytes(Path("c"));
    I18nuniHandle* h = Get("c");
    I18nuniHandle* other = Get("c");
    EXPECT_EQ(ORV_E_FILE_EXISTS, i18nuni_FileCreate(h, 0, "x"));
    EXPECT_EQ(seeded, ReadFileBytes(Path("c")));
    EXPECT_EQ(ORV_E_CANNOT_CREATE, i18nuni_FileCreate(h, 1, "sixteen-bytes-xx"));
    EXPECT_EQ(ORV_E_NULL_HANDLE, i18nuni_FileCreate(nullptr, 1, "x"));
    // Another handle holds the file.
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(other, 0));
    EXPECT_EQ(ORV_E_NOT_OPEN, i18nuni_FileCreate(h, 1, "x"));
    EXPECT_EQ(ORV_E_FILE_EXISTS, i18nuni_FileCreate(other, 1, "x"));  // open, but for reading
    ASSERT_EQ(ORV_OK, i18nuni_FileClose(other));
    // Overwriting keeps the old file until the close writes the new content over it.
    ASSERT_EQ(ORV_OK, i18nuni_FileCreate(h, 1, nullptr));
    EXPECT_EQ(seeded, ReadFileBytes(Path("c")));
    EXPECT_EQ(ORV_E_NOT_OPEN, i18nuni_FileOpen(other, 0));
    EXPECT_EQ(ORV_OK, i18nuni_FileCreate(h, 1, "x"));  // already attached for update
    EXPECT_EQ(ORV_E_FILE_EXISTS, i18nuni_FileCreate(h, 0, "x"));
    EXPECT_EQ(u"<none>", Value(h, u"a"));
    ASSERT_EQ(ORV_OK, i18nuni_AddKey(h, U(u"z"), U(u"26")));
    ASSERT_EQ(ORV_OK, i18nuni_FileClose(h));
    const Bytes f = ReadFileBytes(Path("c"));
    ASSERT_EQ(128u + 768 + 10, f.size());
    EXPECT_EQ(std::string(orv::LocFile_DefaultOwner()).substr(0, 15), std::string(reinterpret_cast<const char*>(&f[64])));
    EXPECT_EQ(0, f[80]);  // no creator given
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(other, 0));
    EXPECT_EQ(u"26", Value(other, u"z"));
    i18nuni_HandleFree(other);
    i18nuni_HandleFree(h);
}

TEST_F(LocWrite, CreateInTheInstallationTreeMakesItsDirectories) {
    orvtest::ScopedEnv root("ORVTEST", dir_.path().c_str());
    I18nRequest req{1, 0, 0};
    I18nuniHandle* h = nullptr;
    ASSERT_EQ(ORV_OK, i18nuni_HandleGet(U(u"de"), U(u"app"), U(u"texts"), &req, &h));
    ASSERT_EQ(ORV_OK, i18nuni_FileCreate(h, 0, "me"));
    ASSERT_EQ(ORV_OK, i18nuni_AddKeyBySection(h, U(u"menu"), U(u"open"), U(u"\u00d6ffnen")));
    ASSERT_EQ(ORV_OK, i18nuni_FileClose(h));
    const std::string path = dir_.path() + "/locales/unicode/de/app/texts.lcu";
    const Bytes f = ReadFileBytes(path);
    ASSERT_GT(f.size(), 128u);
    EXPECT_EQ("app", std::string(reinterpret_cast<const char*>(&f[48])));
    unichar buf[16];
    EXPECT_EQ(ORV_OK, i18nuni_LookupBySectionImmed(U(u"de"), U(u"app"), U(u"texts"), U(u"menu"),
                                                   U(u"open"), buf, 16));
    EXPECT_EQ(u"\u00d6ffnen", orvtest::FromUnits(buf));
    i18nuni_HandleFree(h);
}

// Closes that must leave the file alone: a reader (even after a refused edit), an updater whose
// request says not to write, and an updater that changed nothing.
TEST_F(LocWrite, ClosesThatDoNotWrite) {
    Seed("w");
    const Bytes seeded = ReadFileBytes(Path("w"));
    const ino_t inode = Inode(Path("w"));
    I18nuniHandle* reader = Get("w");
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(reader, 0));
    EXPECT_EQ(ORV_E_READ_ONLY, i18nuni_AddKey(reader, U(u"x"), U(u"y")));
    EXPECT_EQ(ORV_OK, i18nuni_FileClose(reader));
    EXPECT_EQ(ORV_OK, i18nuni_FileClose(reader));  // not open: nothing to do
    I18nuniHandle* nowrite = Get("w", 0);
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(nowrite, 1));
    ASSERT_EQ(ORV_OK, i18nuni_AddKey(nowrite, U(u"x"), U(u"y")));
    ASSERT_EQ(ORV_OK, i18nuni_DeleteKey(nowrite, U(u"a")));
    EXPECT_EQ(ORV_OK, i18nuni_FileClose(nowrite));
    I18nuniHandle* idle = Get("w");
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(idle, 1));
    EXPECT_EQ(ORV_OK, i18nuni_FileClose(idle));
    EXPECT_EQ(seeded, ReadFileBytes(Path("w")));
    EXPECT_EQ(inode, Inode(Path("w")));
    EXPECT_EQ(ORV_E_NULL_HANDLE, i18nuni_FileClose(nullptr));
    for (I18nuniHandle* h : {reader, nowrite, idle}) EXPECT_EQ(ORV_OK, i18nuni_HandleFree(h));
}

TEST_F(LocWrite, FreeingTheLastHandleWritesAndKeepsPermissions) {
    Seed("p");
    ASSERT_EQ(0, ::chmod(Path("p").c_str(), 0640));
    I18nuniHandle* h = Get("p");
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 1));
    ASSERT_EQ(ORV_OK, i18nuni_UpdateKeyBySection(h, U(u"S"), U(u"b"), U(u"two")));
    ASSERT_EQ(ORV_OK, i18nuni_DeleteKey(h, U(u"c")));
    ASSERT_EQ(ORV_OK, i18nuni_AddKey(h, U(u"d"), U(u"4")));
    EXPECT_EQ(ORV_OK, i18nuni_HandleFree(h));
    struct stat st {};
    ASSERT_EQ(0, ::stat(Path("p").c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 0777);
    EXPECT_TRUE(Others(dir_.path(), "p.lcu").empty());
    h = Get("p");
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 0));
    EXPECT_EQ(u"1", Value(h, u"a"));
    EXPECT_EQ(u"two", ValueIn(h, u"S", u"b"));
    EXPECT_EQ(u"<none>", Value(h, u"c"));
    EXPECT_EQ(u"4", Value(h, u"d"));
    EXPECT_EQ((std::vector<std::u16string>{u"a", u"b", u"d"}), Keys(h));
    i18nuni_HandleFree(h);
}

TEST_F(LocWrite, TenThousandKeysInFiftySectionsRoundTrip) {
    auto name = [](int i) { return u"key-" + orvtest::Widen(std::to_string(i)); };
    auto value = [](int i) { return std::u16string(size_t(i % 37), char16_t(0x4E00 + i % 500)) + u"!"; };
    auto section = [](int i) { return u"section " + orvtest::Widen(std::to_string(i % 50)); };
    I18nuniHandle* h = Get("big");
    ASSERT_EQ(ORV_OK, i18nuni_FileCreate(h, 0, "bulk"));
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ(ORV_OK, i18nuni_AddKeyBySection(h, U(section(i)), U(name(i)), U(value(i)))) << i;
    ASSERT_EQ(ORV_OK, i18nuni_FileClose(h));
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 0));
    EXPECT_EQ(10000, orv::ImageOf(h)->header.keyCount);
    EXPECT_EQ(157, orv::ImageOf(h)->header.blockCount);
    unichar buf[64];
    for (int i = 0; i < 10000; ++i) {
        ASSERT_EQ(ORV_OK, i18nuni_LookupBySection(h, U(section(i)), U(name(i)), buf, 64)) << i;
        ASSERT_EQ(value(i), orvtest::FromUnits(buf)) << i;
    }
    EXPECT_EQ(200u, Keys(h, u"section 7").size());
    EXPECT_EQ(10000u, Keys(h).size());
    i18nuni_HandleFree(h);
}

// A write-back that fails leaves the previous file exactly as it was, and no temporary file.
TEST_F(LocWrite, FailedWriteKeepsTheOldFile) {
    Seed("k");
    const Bytes seeded = ReadFileBytes(Path("k"));
    auto edited = [&](I18nuniHandle* h) {
        return i18nuni_FileOpen(h, 1) == ORV_OK && i18nuni_AddSection(h, U(u"T")) == ORV_OK &&
               i18nuni_AddKey(h, U(u"big"), U(std::u16string(4000, u'x'))) == ORV_OK;
    };

    // Out of memory while building the section table, after the temporary file was opened.
    I18nuniHandle* h = Get("k");
    ASSERT_TRUE(edited(h));
    orvtest::FailAllocationAfter(1);
    EXPECT_EQ(ORV_E_NO_MEMORY, i18nuni_FileClose(h));
    orvtest::FailAllocationAfter(0);
    EXPECT_EQ(seeded, ReadFileBytes(Path("k")));
    EXPECT_TRUE(Others(dir_.path(), "k.lcu").empty());
    i18nuni_HandleFree(h);

    // A short write: the file size limit stops it half way.
    EXPECT_EQ(0, RunInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim {2048, 2048};
        I18nuniHandle* c = Get("k");
        if (!edited(c)) return 1;
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0) return 2;
        return i18nuni_FileClose(c) == ORV_E_WRITE_FAILED ? 0 : 3;
    }));
    EXPECT_EQ(seeded, ReadFileBytes(Path("k")));
    EXPECT_TRUE(Others(dir_.path(), "k.lcu").empty());

    // A directory where no file can be made (as root, the child gives up its rights first).
    ASSERT_EQ(0, ::chmod(dir_.path().c_str(), 0555));
    EXPECT_EQ(0, RunInChild([&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 1;
        I18nuniHandle* c = Get("k");
        if (!edited(c)) return 2;
        return i18nuni_FileClose(c) == ORV_E_READ_ONLY ? 0 : 3;
    }));
    ::chmod(dir_.path().c_str(), 0700);
    EXPECT_EQ(seeded, ReadFileBytes(Path("k")));
    EXPECT_TRUE(Others(dir_.path(), "k.lcu").empty());
}

// An image that does not describe what it holds is never written.
TEST_F(LocWrite, InconsistentImageIsNotWritten) {
    Bytes bad = Build(Layout{{{0, u"a", u"1"}}, {}});
    Put32(bad, EntryAt(0, 0), 2);  // the record runs past the string area
    WriteFileBytes(Path("i"), bad);
    I18nuniHandle* h = Get("i");
    EXPECT_EQ(ORV_E_INVALID_FILE, i18nuni_FileOpen(h, 1));
    // Rewrite keeps the image, whose header still counts a block that was never loaded.
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 2));
    EXPECT_EQ(ORV_E_INCONSISTENT, i18nuni_FileClose(h));
    EXPECT_EQ(bad, ReadFileBytes(Path("i")));
    EXPECT_TRUE(Others(dir_.path(), "i.lcu").empty());
    i18nuni_HandleFree(h);
}

// Opens the seeded file of h for update, gives key a the value "new" and closes it.
int32_t EditAndClose(I18nuniHandle* h) {
    if (i18nuni_FileOpen(h, 1) != ORV_OK || i18nuni_UpdateKey(h, U(u"a"), U(u"new")) != ORV_OK) return -1;
    return i18nuni_FileClose(h);
}

// The file a symbolic link names is rewritten and the link stays; a file with another hard link is
// rewritten in place, so both names see the new content.
TEST_F(LocWrite, LinksKeepPointingAtTheRewrittenFile) {
    Seed("real");
    ASSERT_EQ(0, ::symlink("real.lcu", Path("sym").c_str()));
    I18nuniHandle* h = Get("sym");
    EXPECT_EQ(ORV_OK, EditAndClose(h));
    struct stat st {};
    ASSERT_EQ(0, ::lstat(Path("sym").c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    I18nuniHandle* real = Get("real");
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(real, 0));
    EXPECT_EQ(u"new", Value(real, u"a"));
    i18nuni_HandleFree(real);
    i18nuni_HandleFree(h);

    Seed("one");
    ASSERT_EQ(0, ::link(Path("one").c_str(), Path("two").c_str()));
    const ino_t inode = Inode(Path("one"));
    h = Get("one");
    EXPECT_EQ(ORV_OK, EditAndClose(h));
    EXPECT_EQ(inode, Inode(Path("one")));
    EXPECT_EQ(ReadFileBytes(Path("one")), ReadFileBytes(Path("two")));
    I18nuniHandle* two = Get("two");
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(two, 0));
    EXPECT_EQ(u"new", Value(two, u"a"));
    i18nuni_HandleFree(two);
    i18nuni_HandleFree(h);
    EXPECT_EQ((std::vector<std::string>{}), [&] {
        std::vector<std::string> left;
        for (const std::string& n : Others(dir_.path(), "one.lcu"))
            if (n != "two.lcu" && n != "real.lcu" && n != "sym.lcu") left.push_back(n);
        return left;
    }());
}

// A writable file in a directory where no temporary can be made is rewritten in place; a file that
// cannot be written is refused (-480) even where a temporary could replace it. Root may write
// anything, so the child gives up its rights and takes the file over first.
TEST_F(LocWrite, WritabilityIsTheFilesNotTheDirectorys) {
    Seed("ro");
    ASSERT_EQ(0, ::chmod(Path("ro").c_str(), 0666));
    ASSERT_EQ(0, ::chmod(dir_.path().c_str(), 0555));
    EXPECT_EQ(0, RunInChild([&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 1;
        return EditAndClose(Get("ro")) == ORV_OK ? 0 : 2;
    }));
    ::chmod(dir_.path().c_str(), 0700);
    I18nuniHandle* h = Get("ro");
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 0));
    EXPECT_EQ(u"new", Value(h, u"a"));
    i18nuni_HandleFree(h);
    EXPECT_TRUE(Others(dir_.path(), "ro.lcu").empty());

    Seed("q");
    const Bytes seeded = ReadFileBytes(Path("q"));
    ASSERT_EQ(0, ::chmod(Path("q").c_str(), 0444));
    ASSERT_EQ(0, ::chmod(dir_.path().c_str(), 0777));
    EXPECT_EQ(0, RunInChild([&] {
        if (::geteuid() == 0 && (::chown(Path("q").c_str(), 65534, 65534) != 0 || ::setgid(65534) != 0 ||
                                 ::setuid(65534) != 0))
            return 1;
        return EditAndClose(Get("q")) == ORV_E_READ_ONLY ? 0 : 2;
    }));
    ::chmod(dir_.path().c_str(), 0700);
    EXPECT_EQ(seeded, ReadFileBytes(Path("q")));
    EXPECT_EQ((std::vector<std::string>{"ro.lcu"}), Others(dir_.path(), "q.lcu"));
}

// A name of 240 units leaves room for no suffix within the 255-byte limit of a file name; the
// temporary's name is kept short, so the write-back still works.
TEST_F(LocWrite, LongFileNameIsWrittenBack) {
    const std::string name(240, 'n');
    Seed(name);
    char cwd[4096];
    ASSERT_NE(nullptr, ::getcwd(cwd, sizeof cwd));
    ASSERT_EQ(0, ::chdir(dir_.path().c_str()));
    I18nRequest req{1, 0, 1};  // the current directory
    I18nuniHandle* h = nullptr;
    const std::u16string file = orvtest::Widen(name);
    ASSERT_EQ(ORV_OK, i18nuni_HandleGet(U(u"en"), U(u"x"), U(file), &req, &h));
    EXPECT_EQ(ORV_OK, EditAndClose(h));
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 0));
    EXPECT_EQ(u"new", Value(h, u"a"));
    i18nuni_HandleFree(h);
    ASSERT_EQ(0, ::chdir(cwd));
    EXPECT_TRUE(Others(dir_.path(), name + ".lcu").empty());
}

// A write-back killed half way leaves its temporary; the next write-back of the file removes it.
TEST_F(LocWrite, TemporaryOfAKilledWriteBackIsRemovedNextTime) {
    Seed("t");
    EXPECT_EQ(-1, RunInChild([&] {
        std::signal(SIGXFSZ, SIG_DFL);  // the size limit kills the writer in the middle
        struct rlimit lim {2048, 2048};
        I18nuniHandle* c = Get("t");
        if (i18nuni_FileOpen(c, 1) != ORV_OK ||
            i18nuni_AddKey(c, U(u"big"), U(std::u16string(4000, u'x'))) != ORV_OK ||
            setrlimit(RLIMIT_FSIZE, &lim) != 0)
            return 1;
        i18nuni_FileClose(c);
        return 2;
    }));
    ASSERT_EQ(1u, Others(dir_.path(), "t.lcu").size());
    I18nuniHandle* h = Get("t");
    EXPECT_EQ(ORV_OK, EditAndClose(h));
    i18nuni_HandleFree(h);
    EXPECT_TRUE(Others(dir_.path(), "t.lcu").empty());
}

// Creating over an existing file keeps it until the write-back replaces it: a process that dies
// before its close, or a write-back that fails, leaves the old file, which still opens.
TEST_F(LocWrite, CreateOverAFileKeepsItUntilTheWriteBack) {
    Seed("o");
    const Bytes seeded = ReadFileBytes(Path("o"));
    EXPECT_EQ(0, RunInChild([&] {
        I18nuniHandle* c = Get("o");
        if (i18nuni_FileCreate(c, 1, "x") != ORV_OK || i18nuni_AddKey(c, U(u"k"), U(u"v")) != ORV_OK) return 1;
        return 0;  // dies attached
    }));
    EXPECT_EQ(seeded, ReadFileBytes(Path("o")));
    I18nuniHandle* h = Get("o");
    ASSERT_EQ(ORV_OK, i18nuni_FileCreate(h, 1, "x"));
    ASSERT_EQ(ORV_OK, i18nuni_AddSection(h, U(u"S2")));
    orvtest::FailAllocationAfter(1);  // the section table of the write-back
    EXPECT_EQ(ORV_E_NO_MEMORY, i18nuni_FileClose(h));
    orvtest::FailAllocationAfter(0);
    EXPECT_EQ(seeded, ReadFileBytes(Path("o")));
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 0));
    EXPECT_EQ(u"1", Value(h, u"a"));
    ASSERT_EQ(ORV_OK, i18nuni_FileClose(h));
    // Rewrite (mode 2) keeps the file in the same way; a file that did not exist is made empty.
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 2));
    EXPECT_EQ(seeded, ReadFileBytes(Path("o")));
    i18nuni_HandleFree(h);
    I18nuniHandle* fresh = Get("fresh");
    ASSERT_EQ(ORV_OK, i18nuni_FileCreate(fresh, 1, "x"));
    EXPECT_EQ(0u, ReadFileBytes(Path("fresh")).size());
    i18nuni_HandleFree(fresh);
}

// Records of replaced and deleted keys are dropped at the write-back once they fill more than half
// of the string area: after many rounds of updates the file stays near its live size, with the
// same keys, values, sections and scan order. Below half, the records stay as they were.
TEST_F(LocWrite, DeadRecordsAreDroppedOnceTheyFillHalfTheArea) {
    I18nuniHandle* h = Get("d");
    ASSERT_EQ(ORV_OK, i18nuni_FileCreate(h, 0, "x"));
    for (int i = 0; i < 100; ++i) {
        const std::u16string k = u"k" + orvtest::Widen(std::to_string(i));
        ASSERT_EQ(ORV_OK, i % 3 ? i18nuni_AddKey(h, U(k), U(u"0")) : i18nuni_AddKeyBySection(h, U(u"S"), U(k), U(u"0")));
    }
    ASSERT_EQ(ORV_OK, i18nuni_FileClose(h));
    const size_t first = ReadFileBytes(Path("d")).size();
    // One deleted key of a hundred: its record stays.
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 1));
    ASSERT_EQ(ORV_OK, i18nuni_DeleteKey(h, U(u"k1")));
    ASSERT_EQ(ORV_OK, i18nuni_FileClose(h));
    EXPECT_EQ(first, ReadFileBytes(Path("d")).size());
    std::vector<std::u16string> order;
    for (int round = 1; round <= 15; ++round) {
        ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 1));
        const std::u16string v = orvtest::Widen(std::to_string(round));
        for (int i = 0; i < 100; ++i) {
            const std::u16string k = u"k" + orvtest::Widen(std::to_string(i));
            if (i == 1) continue;
            ASSERT_EQ(ORV_OK, i % 3 ? i18nuni_UpdateKey(h, U(k), U(v)) : i18nuni_UpdateKeyBySection(h, U(u"S"), U(k), U(v)));
        }
        if (round == 1) order = Keys(h);
        ASSERT_EQ(ORV_OK, i18nuni_FileClose(h));
    }
    const Bytes f = ReadFileBytes(Path("d"));
    const uint32_t area = Get32(f, 108) - Get32(f, 104) + 1;
    uint32_t live = 0;
    for (uint32_t n = 0; n < 64 * Get16(f, 98); ++n)
        if (f[EntryAt(n, 11)] == 1) live += (Get16(f, EntryAt(n, 4)) + Get16(f, EntryAt(n, 6))) * 2u + 4;
    EXPECT_LE(area, 2 * live);
    EXPECT_EQ(f.size(), 128u + Get32(f, 108) + 1);
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 0));
    EXPECT_EQ(order, Keys(h));
    EXPECT_EQ(99u, Keys(h).size());
    EXPECT_EQ(34u, Keys(h, u"S").size());
    EXPECT_EQ(u"15", ValueIn(h, u"S", u"k0"));
    EXPECT_EQ(u"15", Value(h, u"k98"));
    EXPECT_EQ(u"<none>", Value(h, u"k1"));
    i18nuni_HandleFree(h);
}

}  // namespace
