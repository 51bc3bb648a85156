// Conversion table files and handles: loading and refusing .uct files, the header swap, the
// CvtCache sharing, engine selection by identifier, memory and lock failures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "conv/engine.h"
#include "counting_host.h"
#include "orvunic.h"
#include "resource/resource.h"
#include "unitext.h"

using orvtest::U;
using orvtest::Widen;

namespace {

// A small valid table: 'A' <-> 0x41, U+20AC <-> 0x80, byte 0x81 decode-only to U+00E9.
struct Uct {
    // The file image: 128 header bytes, two indexes of 256 big-endian 32-bit entries at 128 and
    // 1152, then the FromS and ToS pools from 2176 on.
    std::vector<uint8_t> b;
    Uct() {
        // 2176 is 128 + 2 * 1024, the end of the second index; the pools are appended behind it.
        b.assign(2176, 0);
        std::memcpy(b.data(), "UTBL", 4);
        // The two bytes 0xFE 0xFF mark big-endian data; the reversed pair is refused.
        b[6] = 0xFE;
        b[7] = 0xFF;
        // Marks all 512 index entries, in both directions, as having no row. The few rows that
        // exist are set afterwards.
        for (int i = 0; i < 512; ++i) WriteBE32(128 + 4 * i, 0xFFFFFFFFu);
        // FromS pool (form 2): row 0 segment 0x41..0x81.
        WriteBE32(128 + 0, 0);
        // A segment starts with its first and last byte, followed by one unit for each byte
        // between them. For 0x41..0x81 that makes 2 + 65 words, or 134 bytes. A zero unit means
        // unassigned.
        std::vector<uint16_t> seg = {0x41, 0x81};
        for (int lo = 0x41; lo <= 0x81; ++lo) seg.push_back(lo == 0x41 ? 0x41 : lo == 0x80 ? 0x20AC : lo == 0x81 ? 0xE9 : 0);
        for (uint16_t v : seg) Push16(v);
        // 2176 + 134 = 2310, the start of the ToS pool.
        uint32_t toOff = uint32_t(b.size());
        // ToS pool (form 1): row 00 {0x41..0x41: 0x41}, row 20 {0xAC..0xAC: 0x80}.
        WriteBE32(1152 + 0, 0);
        // Index entries are byte offsets from the start of their pool. The segment of row 00 takes
        // three bytes, so row 20 starts at 3.
        WriteBE32(1152 + 4 * 0x20, 3);
        for (uint8_t v : {0x41, 0x41, 0x41, 0xAC, 0xAC, 0x80}) b.push_back(v);
        // The offsets at 80, 84 and 88 name the start of the FromS pool, the start of the ToS pool
        // and the end of the data: 2176, 2310 and 2316.
        WriteBE32(80, 2176);
        WriteBE32(84, toOff);
        WriteBE32(88, uint32_t(b.size()));
        WriteBE16(92, 2);
        WriteBE16(94, 1);
        WriteBE32(96, 1);
        WriteBE32(104, 1);
        // Byte 108 is the single-byte substitute 0x3F; together with byte 109 it also makes the
        // double-byte substitute 0x3F40.
        b[108] = 0x3F;
        b[109] = 0x40;
    }
    // High byte first, as the file is big-endian; the loader swaps the pool to host order.
    void Push16(uint16_t v) {
        b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v));
    }
    // Overwrites in place, so the offset must lie inside the bytes already present. Tests use it
    // to change a finished image.
    void WriteBE32(size_t off, uint32_t v) { orv::WriteBE32(b.data() + off, v); }
    void WriteBE16(size_t off, uint16_t v) { orv::WriteBE16(b.data() + off, v); }
    uint32_t ReadBE32(size_t off) const { return orv::ReadBE32(b.data() + off); }
};

// Gives each test a temporary directory and an empty table cache. Clearing fails while a table has
// users, so TearDown also reports a handle that a test forgot to free.
class TableFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(uniconv_CvtCacheClear(), ORV_OK); }
    void TearDown() override { EXPECT_EQ(uniconv_CvtCacheClear(), ORV_OK); }

    // Loads a table from dir_ by asking for store type 2 with an explicit directory. The widened
    // strings are kept in members, so a test can pass the same directory and name again with
    // another request.
    int32_t Get(const std::string& name, UniconvHandle** h, int32_t id = -2) {
        I18nRequest req = {1, 0, 2};
        dirU_ = Widen(dir_.path());
        nameU_ = Widen(name);
        return uniconv_HandleGetU(id, &req, U(dirU_), U(nameU_), h);
    }
    // Replaces an earlier file of that name. A table already in the cache is not affected, so a
    // test that wants the new bytes has to clear the cache first.
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        orvtest::WriteFileBytes(dir_.file(name + ".uct"), bytes);
    }
    orvtest::TempDir dir_;
    std::u16string dirU_, nameU_;
};

// Applies one mutation at a time to a fresh valid image, so the status can be put down to that
// change, and checks that a refusal leaves neither a cache entry nor an allocated block.
TEST_F(TableFiles, RefusesBrokenFiles) {
    // Damage to the structure gives the invalid-file status and missing bytes give the too-short
    // one. In "ToS segment runs past pool" the last three bytes AC AC 80 become AC AD 80: the
    // segment then needs two values where one is left. In "FromS segment last > 255" the word
    // 0x0081 becomes 0x0181.
    struct Case {
        const char* what;
        void (*mutate)(Uct&);
        int32_t rc;
    } cases[] = {
        {"valid", [](Uct&) {}, ORV_OK},
        {"extra bytes after end", [](Uct& u) { u.b.insert(u.b.end(), 50, 0xCC); }, ORV_OK},
        {"magic", [](Uct& u) { u.b[3] = 'X'; }, ORV_E_INVALID_FILE},
        {"little-endian mark", [](Uct& u) { u.b[6] = 0xFF; u.b[7] = 0xFE; }, ORV_E_INVALID_FILE},
        {"FromS pool not at 2176", [](Uct& u) { u.WriteBE32(80, 2178); }, ORV_E_INVALID_FILE},
        {"empty FromS pool", [](Uct& u) { u.WriteBE32(84, 2176); }, ORV_E_INVALID_FILE},
        {"empty ToS pool", [](Uct& u) { u.WriteBE32(88, u.ReadBE32(84)); }, ORV_E_INVALID_FILE},
        {"end before ToS pool", [](Uct& u) { u.WriteBE32(88, u.ReadBE32(84) - 2); }, ORV_E_INVALID_FILE},
        {"header cut", [](Uct& u) { u.b.resize(100); }, ORV_E_FILE_TOO_SHORT},
        {"FromS index cut", [](Uct& u) { u.b.resize(700); }, ORV_E_FILE_TOO_SHORT},
        {"ToS index cut", [](Uct& u) { u.b.resize(1500); }, ORV_E_FILE_TOO_SHORT},
        {"FromS pool cut", [](Uct& u) { u.b.resize(2180); }, ORV_E_FILE_TOO_SHORT},
        {"ToS pool cut", [](Uct& u) { u.b.pop_back(); }, ORV_E_FILE_TOO_SHORT},
        {"FromS index past pool", [](Uct& u) { u.WriteBE32(128 + 4 * 0x12, 4000); }, ORV_E_INVALID_FILE},
        {"ToS index past pool", [](Uct& u) { u.WriteBE32(1152 + 4 * 0x31, 6); }, ORV_E_INVALID_FILE},
        {"ToS segment runs past pool", [](Uct& u) { u.b[u.b.size() - 2] = 0xAD; }, ORV_E_INVALID_FILE},
        {"FromS segment first > last", [](Uct& u) { u.b[2176 + 1] = 0x90; u.b[2176 + 3] = 0x41; }, ORV_E_INVALID_FILE},
        {"FromS segment last > 255", [](Uct& u) { u.b[2176 + 2] = 0x01; }, ORV_E_INVALID_FILE},
        {"FromS segment odd offset", [](Uct& u) { u.WriteBE32(128 + 4 * 0x01, 1); }, ORV_E_INVALID_FILE},
        {"ToS segment first > last", [](Uct& u) { u.b[u.ReadBE32(84)] = 0x42; }, ORV_E_INVALID_FILE},
    };
    for (const auto& c : cases) {
        Uct u;
        c.mutate(u);
        Write("t", u.b);
        const auto live = orvtest::Counters().liveBlocks;
        // A non-null start value shows that a failing call stores null itself rather than leaving
        // the pointer alone.
        UniconvHandle* h = reinterpret_cast<UniconvHandle*>(1);
        EXPECT_EQ(Get("t", &h), c.rc) << c.what;
        if (c.rc == ORV_OK) {
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(uniconv_HandleFree(h), ORV_OK);
            // Freeing the handle leaves the table cached, so the cache must be cleared before the
            // block count can return to its start value.
            EXPECT_EQ(uniconv_CvtCacheClear(), ORV_OK);
        } else {
            EXPECT_EQ(h, nullptr) << c.what;
            EXPECT_EQ(orv::CvtCache.head, nullptr) << c.what;  // nothing cached
        }
        EXPECT_EQ(orvtest::Counters().liveBlocks, live) << c.what;
    }
}

// Corrupted copies of a real table: each is refused or loads into a table the engines can run
// over without reading outside it (the sanitizer build checks the reads).
TEST_F(TableFiles, CorruptTablesAreRefusedOrSafe) {
    std::vector<uint8_t> good = orvtest::ReadFileBytes(ORV_DATA_DIR "/charsets/unicode/cp1252.uct");
    ASSERT_GT(good.size(), 2176u);
    // A fixed seed makes every run produce the same 300 files, so a failing round can be repeated.
    uint32_t seed = 2024;
    // The comma expression updates the seed and then returns it without its lowest eight bits,
    // which repeat after short periods in a generator of this kind.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    std::u16string text;
    for (uint32_t c = 1; c < 0x300; ++c) text.push_back(char16_t(c));
    std::vector<uint8_t> bytes;
    for (int b = 1; b < 256; ++b) bytes.push_back(uint8_t(b));
    bytes.push_back(0);
    int loaded = 0, refused = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bad = good;
        int edits = 1 + next() % 4;
        for (int e = 0; e < edits; ++e) {
            // Aim at the offsets, forms and indexes most of the time, anywhere otherwise.
            uint32_t at = next() % 4 ? 80 + next() % (2176 - 80) : next() % uint32_t(bad.size());
            // The new byte may equal the old one, and two edits may hit the same place, so a round
            // can leave the table as it was.
            bad[at] = uint8_t(next());
        }
        // Every tenth round also cuts the file to a random length, from empty to one byte less
        // than it had.
        if (round % 10 == 0) bad.resize(next() % bad.size());
        Write("bad", bad);
        UniconvHandle* h = nullptr;
        int32_t rc = Get("bad", &h);
        if (rc != ORV_OK) {
            // A damaged file may fail with any of these three statuses; any other would point to a
            // wrong path through the loader.
            EXPECT_TRUE(rc == ORV_E_INVALID_FILE || rc == ORV_E_FILE_TOO_SHORT || rc == ORV_E_NO_MEMORY) << rc;
            ++refused;
            continue;
        }
        ++loaded;
        // The 767 source units and the 255 source bytes fit these buffers at one output element
        // each, so a normally sized result is converted to its end and reads all the rows
        // concerned.
        uint8_t out[1024];
        unichar wout[512];
        int32_t written;
        // Results are ignored, as a damaged table may map to anything; what counts is where the
        // engines read.
        uniconv_unistrToS(h, out, sizeof out, U(text), &written);
        uniconv_unistrFromS(h, wout, 512, bytes.data(), &written);
        uniconv_HandleFree(h);
        // Without this the next round would find "bad" in the cache and never read the newly
        // written file.
        EXPECT_EQ(uniconv_CvtCacheClear(), ORV_OK);
    }
    // Both outcomes have to occur, or the rounds would have exercised just one half of what the
    // test claims.
    EXPECT_GT(refused, 0);
    EXPECT_GT(loaded, 0);
}

TEST_F(TableFiles, OddWordPoolKeepsLastByte) {
    Uct u;
    // Grow the FromS pool by one byte: 0x5A stays as read, nothing else moves.
    u.b.insert(u.b.begin() + u.ReadBE32(84), 0x5A);
    // The inserted byte moves the ToS pool from 2310 to 2311 and the end from 2316 to 2317, so
    // both offsets have to follow. The FromS pool now has 135 bytes, an odd number for a pool of
    // 16-bit words.
    u.WriteBE32(84, u.ReadBE32(84) + 1);
    u.WriteBE32(88, u.ReadBE32(88) + 1);
    Write("odd", u.b);
    UniconvHandle* h;
    ASSERT_EQ(Get("odd", &h), ORV_OK);
    auto* t = static_cast<orv::ConvTable*>(static_cast<orv::CacheEntry*>(h->tableEntry)->object);
    // The swap works in pairs of bytes, so the single byte at the end has no partner and must
    // survive unchanged.
    EXPECT_EQ(t->fromSPool[t->fromSPoolSize - 1], 0x5A);
    EXPECT_EQ(reinterpret_cast<uint16_t*>(t->fromSPool)[2], 0x41);  // swapped to host order
    uniconv_HandleFree(h);
}

TEST_F(TableFiles, GenericHandleTakesHeaderAndConverts) {
    Write("t", Uct().b);
    UniconvHandle* h;
    // 4242 has no record of its own, so the generic one is used: the identifier is the caller's,
    // while type and substitutes come from the file header.
    ASSERT_EQ(Get("t", &h, 4242), ORV_OK);
    EXPECT_EQ(h->charsetId, 4242);
    EXPECT_EQ(h->encodingType, 1);
    EXPECT_EQ(h->substituteChar, 0x3F);
    EXPECT_EQ(h->dbcsSubstituteChar, 0x3F40);
    uint8_t out[8];
    int32_t written = 0;
    std::u16string s = u"A\u20ACz";
    // 'z' lies outside the segment for row 00 and is replaced by 0x3F. That makes three bytes and
    // the terminator, so written is 4.
    EXPECT_EQ(uniconv_unistrToS(h, out, 8, U(s), &written), ORV_E_CONV_SUBSTITUTED);
    EXPECT_EQ(written, 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), "A\x80?");
    unichar back[8];
    // 0x42 lies inside the segment 0x41..0x81 but has a zero unit, so it decodes to U+FFFD just as
    // a byte outside the segment would.
    const uint8_t in[] = {0x41, 0x80, 0x81, 0x42, 0};
    EXPECT_EQ(uniconv_unistrFromS(h, back, 8, in, &written), ORV_E_CONV_SUBSTITUTED);
    EXPECT_EQ(orvtest::FromUnits(back), u"A\u20AC\u00E9\uFFFD");
    uint8_t b;
    EXPECT_EQ(uniconv_unicodeToC(h, &b, 0xE9), ORV_E_CONV_SUBSTITUTED);  // decode-only byte
    EXPECT_EQ(b, 0x3F);
    uniconv_HandleFree(h);
    // The same file under -2 shows that the identifier is taken from the call and not from the
    // table.
    ASSERT_EQ(Get("t", &h, -2), ORV_OK);
    EXPECT_EQ(h->charsetId, -2);
    uniconv_HandleFree(h);
}

// A failed open must not be remembered: the same name works as soon as the file exists, without
// clearing the cache.
TEST_F(TableFiles, MissingFileIsRetried) {
    UniconvHandle* h;
    EXPECT_EQ(Get("later", &h), ORV_E_CANNOT_OPEN);
    EXPECT_EQ(orv::CvtCache.head, nullptr);
    Write("later", Uct().b);
    ASSERT_EQ(Get("later", &h), ORV_OK);
    uniconv_HandleFree(h);
}

TEST_F(TableFiles, HandlesShareOneLoadedTable) {
    Write("t", Uct().b);
    UniconvHandle *a, *b;
    ASSERT_EQ(Get("t", &a), ORV_OK);
    // Taken after the first load, so the difference covers the second request alone.
    const auto allocs = orvtest::Counters().allocs;
    ASSERT_EQ(Get("t", &b), ORV_OK);
    EXPECT_EQ(orvtest::Counters().allocs, allocs + 1);  // only the handle: no second load
    EXPECT_NE(a, b);
    ASSERT_EQ(a->tableEntry, b->tableEntry);
    auto* e = static_cast<orv::CacheEntry*>(a->tableEntry);
    EXPECT_EQ(e->users, 2);
    EXPECT_EQ(e->openCount, 2);
    // The refused clearing must not change the entry; the counts below still go down from 2 step
    // by step.
    EXPECT_EQ(uniconv_CvtCacheClear(), ORV_E_CONV_TABLES_IN_USE);
    EXPECT_EQ(uniconv_HandleFree(a), ORV_OK);
    EXPECT_EQ(e->users, 1);
    EXPECT_EQ(e->openCount, 1);
    EXPECT_EQ(uniconv_HandleFree(b), ORV_OK);
    // The entry can still be read here, because a table without users stays cached until the cache
    // is cleared or purged.
    EXPECT_EQ(e->users, 0);
    // Different request keys are different entries.
    I18nRequest other = {2, 0, 2};
    UniconvHandle* c;
    // Uses the directory and name that the last Get left in the members, so only the request
    // differs. The first entry is still cached, so a different pointer means a separate entry.
    ASSERT_EQ(uniconv_HandleGetU(-2, &other, U(dirU_), U(nameU_), &c), ORV_OK);
    EXPECT_NE(c->tableEntry, static_cast<void*>(e));
    uniconv_HandleFree(c);
}

TEST_F(TableFiles, StoreTypesAreDifferentEntries) {
    // Store type 0 (installation tree) and 1 (current directory) naming the same file.
    std::string tree = dir_.path() + "/charsets/unicode";
    ASSERT_EQ(system(("mkdir -p " + tree).c_str()), 0);
    orvtest::WriteFileBytes(tree + "/same.uct", Uct().b);
    // Changing the directory and the environment would affect the whole process, so this happens
    // in a child. The codes 10 to 13 tell which step failed.
    int status = orvtest::RunInChild([&] {
        orvtest::ScopedEnv env("ORVTEST", (dir_.path() + "/").c_str());
        // Store type 1 reads from the current directory, so the child moves to the place where
        // store type 0 finds the same file.
        if (chdir(tree.c_str()) != 0) return 10;
        I18nRequest r0 = {1, 0, 0}, r1 = {1, 0, 1};
        UniconvHandle *a, *b;
        if (uniconv_HandleGetU(-2, &r0, nullptr, U(u"same"), &a) != ORV_OK) return 11;
        if (uniconv_HandleGetU(-2, &r1, nullptr, U(u"same"), &b) != ORV_OK) return 12;
        int rc = a->tableEntry != b->tableEntry ? 0 : 13;
        uniconv_HandleFree(a);
        uniconv_HandleFree(b);
        return rc;
    });
    EXPECT_EQ(status, 0);
}

// Makes the first allocation fail, then the second, and so on up to the twelfth, and checks that
// each failure gives back all memory and caches nothing.
TEST_F(TableFiles, OutOfMemoryLeavesNothingBehind) {
    Write("t", Uct().b);
    bool sawSuccess = false;
    for (int n = 1; n <= 12; ++n) {
        const auto live = orvtest::Counters().liveBlocks;
        UniconvHandle* h = nullptr;
        orvtest::FailAllocationAfter(n);
        int32_t rc = Get("t", &h);
        // Switched off at once, so a pending failure cannot hit the freeing and clearing that
        // follow.
        orvtest::FailAllocationAfter(0);
        if (rc == ORV_OK) {
            sawSuccess = true;
            uniconv_HandleFree(h);
            EXPECT_EQ(uniconv_CvtCacheClear(), ORV_OK);
        } else {
            EXPECT_TRUE(rc == ORV_E_CONV_NO_MEMORY || rc == ORV_E_NO_MEMORY) << n << " " << rc;
            EXPECT_EQ(h, nullptr);
            EXPECT_EQ(orv::CvtCache.head, nullptr);
        }
        EXPECT_EQ(orvtest::Counters().liveBlocks, live) << n;
    }
    // At least one round must get through. If loading ever needs more than 12 allocations before
    // it succeeds, the limit of the loop has to grow.
    EXPECT_TRUE(sawSuccess);
}

// When memory runs out during a load, tables without users are dropped from the cache and the
// allocation is tried again, so the request still succeeds.
TEST_F(TableFiles, AllocationFailurePurgesIdleTablesAndRetries) {
    Write("idle", Uct().b);
    Write("t", Uct().b);
    UniconvHandle* h;
    ASSERT_EQ(Get("idle", &h), ORV_OK);
    // Brings the user count to zero, which is what makes the table eligible for the purge; one in
    // use would have to stay.
    uniconv_HandleFree(h);  // idle, cached
    ASSERT_NE(orv::CvtCache.head, nullptr);
    // Handle, entry, path copy, table object, then the first array: that one fails once.
    orvtest::FailAllocationAfter(5);
    int32_t rc = Get("t", &h);
    orvtest::FailAllocationAfter(0);
    ASSERT_EQ(rc, ORV_OK);
    // The purge freed the idle table: only the new one is cached.
    ASSERT_NE(orv::CvtCache.head, nullptr);
    // Without the purge the list would hold two entries, the idle table and the new one.
    EXPECT_EQ(orv::CvtCache.head->next, nullptr);
    EXPECT_EQ(static_cast<void*>(orv::CvtCache.head), h->tableEntry);
    uniconv_HandleFree(h);
}

// Sanitizer runtimes reserve address space up front, so a cap on it cannot be set under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORV_TEST_NO_ADDRESS_CAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Reached when the macros above are not defined but the compiler has __has_feature. The test is
// nested because a compiler without that feature could not parse the call in the same condition.
#define ORV_TEST_NO_ADDRESS_CAP 1
#endif
#endif

// A 3 KB table whose header claims a ToS pool of 1.75 GB.
std::vector<uint8_t> HugeClaim() {
    Uct u;
    // 0x70000000 is 1,879,048,192 bytes. The offsets stay in order, so the header itself is
    // acceptable and the shortage shows only when the pool is read.
    u.WriteBE32(88, u.ReadBE32(84) + 0x70000000u);
    // With the ToS pool starting at 2310, 762 bytes of it are really there.
    u.b.resize(3072, 0);
    return u.b;
}

// Feeds bytes into a named pipe from a thread of its own, as a host's pipe would.
struct PipeWriter {
    // The lambda holds copies of the path and the bytes, so the caller's objects need not outlive
    // the thread.
    PipeWriter(const std::string& path, std::vector<uint8_t> bytes)
        : thread([path, bytes] {
              // Opening a named pipe for writing blocks until a reader opens it, which is why this
              // cannot run in the thread that loads the table.
              if (FILE* f = std::fopen(path.c_str(), "wb")) {
                  std::fwrite(bytes.data(), 1, bytes.size(), f);
                  std::fclose(f);
              }
          }) {}
    // Waits for the writer, so a table has to be requested from the pipe within the object's
    // scope; with no reader the join would not return.
    ~PipeWriter() { thread.join(); }
    std::thread thread;
};

// A header that claims more than the file holds fails as a short file before the claimed pool is
// allocated: with the address space capped far below the claim, the idle cached table survives
// (no out-of-memory purge) and the result is -463, from a regular file and from a pipe.
TEST_F(TableFiles, ClaimedPoolsBeyondTheFileAreNotAllocated) {
#ifdef ORV_TEST_NO_ADDRESS_CAP
    GTEST_SKIP() << "address space cannot be capped under a sanitizer";
#else
    Write("idle", Uct().b);
    Write("huge", HugeClaim());
    ASSERT_EQ(mkfifo(dir_.file("pipe.uct").c_str(), 0600), 0);
    // The lowered address-space limit and the ignored signal would stay with the process, so the
    // check runs in a child and returns a code for the step that failed.
    const int status = orvtest::RunInChild([&] {
        signal(SIGPIPE, SIG_IGN);  // the loader stops reading the pipe early
        UniconvHandle* h;
        if (Get("idle", &h) != ORV_OK) return 10;
        uniconv_HandleFree(h);
        // Remembered to recognise a purge: an allocation failure would drop this unused table and
        // change the head of the list.
        orv::CacheEntry* idle = orv::CvtCache.head;
        // The cap is 1 GiB, below the 1.75 GiB claimed, so an attempt to allocate the claim in one
        // piece cannot succeed.
        struct rlimit cap = {size_t(1) << 30, size_t(1) << 30};
        if (setrlimit(RLIMIT_AS, &cap) != 0) return 11;
        if (Get("huge", &h) != ORV_E_FILE_TOO_SHORT) return 12;
        // The test for null matters, as an empty cache on both sides would otherwise compare
        // equal.
        if (orv::CvtCache.head != idle || !idle) return 13;
        {
            // A pipe has no size that could be asked for in advance, so the shortage has to be
            // found by reading. The block ends the writer before the final check.
            PipeWriter writer(dir_.file("pipe.uct"), HugeClaim());
            if (Get("pipe", &h) != ORV_E_FILE_TOO_SHORT) return 14;
        }
        return orv::CvtCache.head == idle ? 0 : 15;
    });
    EXPECT_EQ(status, 0);
#endif
}

// A table read from a pipe, with a pool far larger than the first read step, loads and converts
// like the same table from a regular file.
TEST_F(TableFiles, TableFromPipeLoadsWhole) {
    // Exercises a pool of more than 3 MB from a source that delivers its bytes in pieces.
    Uct u;
    u.b.resize(u.b.size() + (3u << 20), 0xEE);  // trailing ToS pool bytes that no segment names
    // The end offset has to include the added bytes, which makes them part of the ToS pool: 6 +
    // 3,145,728 bytes.
    u.WriteBE32(88, uint32_t(u.b.size()));
    ASSERT_EQ(mkfifo(dir_.file("pipe.uct").c_str(), 0600), 0);
    UniconvHandle* h = nullptr;
    {
        PipeWriter writer(dir_.file("pipe.uct"), u.b);
        ASSERT_EQ(Get("pipe", &h), ORV_OK);
    }
    const auto* t = static_cast<const orv::ConvTable*>(static_cast<orv::CacheEntry*>(h->tableEntry)->object);
    EXPECT_EQ(t->toSPoolSize, u.b.size() - u.ReadBE32(84));
    // The last byte shows that the tail of the pool arrived, which the conversion below would not
    // notice, as it uses the first six bytes.
    EXPECT_EQ(t->toSPool[t->toSPoolSize - 1], 0xEE);
    uint8_t out[8];
    int32_t written = 0;
    EXPECT_EQ(uniconv_unistrToS(h, out, 8, U(u"A\u20AC"), &written), ORV_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), "A\x80");
    uniconv_HandleFree(h);
    // Needed so that the next request reads the pipe again instead of finding "pipe" in the cache.
    ASSERT_EQ(uniconv_CvtCacheClear(), ORV_OK);
    // Cut short inside the pool, the pipe gives -463 and leaves nothing allocated.
    u.b.resize(u.b.size() - 100);
    const auto live = orvtest::Counters().liveBlocks;
    {
        PipeWriter writer(dir_.file("pipe.uct"), u.b);
        // The writer sends 100 bytes fewer than the header claims, so the reader meets the end of
        // the pipe inside the pool.
        EXPECT_EQ(Get("pipe", &h), ORV_E_FILE_TOO_SHORT);
    }
    EXPECT_EQ(orvtest::Counters().liveBlocks, live);
}

// Every way through getting and freeing a table-driven handle releases the lock it took.
TEST_F(TableFiles, EveryPathReleasesTheLock) {
    Write("t", Uct().b);
    Uct broken;
    broken.b[3] = 'X';
    Write("broken", broken.b);
    // The order matters: the first step caches "t", which turns the second into a hit.
    struct Step {
        const char* what;
        const char* name;
        // The number of the allocation that fails, counted from the start of the request; the
        // second is the cache entry and the fourth the table object. No file "other" exists, yet
        // the memory status is expected, so these allocations come before the file is opened.
        int64_t failAlloc;  // 0: none
        int32_t rc;
    } steps[] = {
        {"miss and load", "t", 0, ORV_OK},
        {"hit", "t", 0, ORV_OK},
        {"file missing", "none", 0, ORV_E_CANNOT_OPEN},
        {"file refused", "broken", 0, ORV_E_INVALID_FILE},
        {"no memory for the entry", "other", 2, ORV_E_CONV_NO_MEMORY},
        {"no memory for the table", "other", 4, ORV_E_CONV_NO_MEMORY},
    };
    std::vector<UniconvHandle*> handles;
    for (const Step& st : steps) {
        // Stored as a copy, so the later counters can be subtracted from it.
        const auto before = orvtest::Counters();
        UniconvHandle* h = nullptr;
        orvtest::FailAllocationAfter(st.failAlloc);
        EXPECT_EQ(Get(st.name, &h), st.rc) << st.what;
        orvtest::FailAllocationAfter(0);
        const auto after = orvtest::Counters();
        // Exactly one lock and one unlock are expected on success and failure alike; a path that
        // returned early with the lock held would show a difference of 0 for unlocks.
        EXPECT_EQ(after.locks - before.locks, 1) << st.what;
        EXPECT_EQ(after.unlocks - before.unlocks, 1) << st.what;
        // Kept until all steps are done, so "t" stays in use and cannot be purged during the
        // memory failures.
        if (h) handles.push_back(h);
    }
    for (UniconvHandle* h : handles) {
        const auto before = orvtest::Counters();
        EXPECT_EQ(uniconv_HandleFree(h), ORV_OK);
        EXPECT_EQ(orvtest::Counters().unlocks - before.unlocks, 1);
    }
}

TEST_F(TableFiles, LockFailures) {
    Write("t", Uct().b);
    UniconvHandle* h;
    orvtest::FailLocks(true);
    // The request allocates its handle before it fails on the lock, so the count must come back to
    // this value.
    const auto live = orvtest::Counters().liveBlocks;
    EXPECT_EQ(Get("t", &h), ORV_E_CONV_LOCK_FAILED);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(orvtest::Counters().liveBlocks, live);
    orvtest::FailLocks(false);
    ASSERT_EQ(Get("t", &h), ORV_OK);
    orvtest::FailLocks(true);
    EXPECT_EQ(uniconv_HandleFree(h), ORV_E_CONV_LOCK_FAILED);  // handle left as it was
    EXPECT_EQ(static_cast<orv::CacheEntry*>(h->tableEntry)->users, 1);
    orvtest::FailLocks(false);
    // The same handle can be freed once locking works again, since the failed call had changed
    // neither the handle nor its user count.
    EXPECT_EQ(uniconv_HandleFree(h), ORV_OK);
}

TEST(TableHeader, ByteSwapHeaderTwiceRestores) {
    uint8_t h[128], orig[128];
    // Because 7 is odd, the 128 values are all different, so a byte that ends up in the wrong
    // place cannot go unnoticed.
    for (int i = 0; i < 128; ++i) h[i] = orig[i] = uint8_t(i * 7 + 3);
    uniconv_ByteSwapHeader(h);
    // The bytes from 16 to 79 and from 112 on, and the two substitute bytes, have no byte order
    // and must stay as they are.
    for (int i = 16; i < 80; ++i) EXPECT_EQ(h[i], orig[i]) << i;
    for (int i : {108, 109}) EXPECT_EQ(h[i], orig[i]);
    for (int i = 112; i < 128; ++i) EXPECT_EQ(h[i], orig[i]) << i;
    // The 16-bit fields. Together with the 32-bit fields below and the ranges that stay unchanged,
    // the checks cover all 128 bytes.
    for (int off : {4, 6, 92, 94, 110}) {
        EXPECT_EQ(h[off], orig[off + 1]);
        EXPECT_EQ(h[off + 1], orig[off]);
    }
    for (int off : {8, 12, 80, 84, 88, 96, 100, 104})
        for (int k = 0; k < 4; ++k) EXPECT_EQ(h[off + k], orig[off + 3 - k]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(h[i], orig[i]);
    // Reversing a field twice gives back its bytes, so the same call serves both directions.
    uniconv_ByteSwapHeader(h);
    EXPECT_EQ(std::memcmp(h, orig, 128), 0);
}

// Engine selection against the shipped data tree.
class Selection : public ::testing::Test {
protected:
    // Points the installation tree at the shipped data, so that identifiers without built-in
    // tables can load their files.
    Selection() : env_("ORVTEST", ORV_DATA_DIR "/") {}
    void TearDown() override { uniconv_CvtCacheClear(); }
    orvtest::ScopedEnv env_;
};

TEST_F(Selection, IdentifiersChooseRecordsAndTables) {
    // Rows that expect a failure give the identifier and status alone; the remaining members are
    // zero and are not compared.
    struct Case {
        int32_t id;
        int32_t rc;
        int32_t builtIn, charsetId, encodingType, expansion;
        uint8_t sub;
        uint16_t dbcsSub;
    } cases[] = {
        {-4, ORV_OK, 1, -4, 4, 3, 0x1A, 0},
        {0, ORV_OK, 1, 0, 1, 1, 0x1A, 0},
        {819, ORV_OK, 1, 1, 1, 1, 0x1A, 0},
        {1047, ORV_OK, 1, 1047, 1, 1, 0x3F, 0},
        {437, ORV_OK, 0, 437, 1, 1, 0x1A, 0x1A00},     // generic record, header from cp437.uct
        {37, ORV_OK, 0, 37, 1, 1, 0x3F, 0x3F00},       // "cp037"
        {2, ORV_OK, 0, 2, 1, 1, 0x1A, 0x1A00},         // "cp850"
        {34, ORV_OK, 0, 950, 2, 2, 0x1A, 0xFCFC},  // own record kept, table "cp950"
        {954, ORV_OK, 0, 7, 3, 2, 0x1A, 0xFCFC},   // own record kept, table "sjis"
        {1259, ORV_E_CONV_NO_CONVERTER},
        {22, ORV_E_CONV_NO_CONVERTER},
        {-1, ORV_E_CONV_NO_CONVERTER},
        {-3, ORV_E_CONV_NO_CONVERTER},
        {-5, ORV_E_CONV_NO_CONVERTER},
        {-2, ORV_E_CONV_NO_CONVERTER},  // generic record without a name
    };
    for (const auto& c : cases) {
        UniconvHandle* h = nullptr;
        EXPECT_EQ(uniconv_HandleGet(c.id, &h), c.rc) << c.id;
        if (c.rc != ORV_OK) {
            EXPECT_EQ(h, nullptr);
            // There is no handle to inspect or free after a failure.
            continue;
        }
        ASSERT_NE(h, nullptr) << c.id;
        EXPECT_EQ(h->builtIn, c.builtIn) << c.id;
        EXPECT_EQ(h->charsetId, c.charsetId) << c.id;
        EXPECT_EQ(h->encodingType, c.encodingType) << c.id;
        EXPECT_EQ(h->expansionFactor, c.expansion) << c.id;
        EXPECT_EQ(h->substituteChar, c.sub) << c.id;
        EXPECT_EQ(h->dbcsSubstituteChar, c.dbcsSub) << c.id;
        EXPECT_EQ(h->tableRef, c.builtIn ? 0 : 1) << c.id;
        // Exactly the built-in converters have no cache entry; all others point to the one that
        // holds their table.
        EXPECT_EQ(h->tableEntry == nullptr, c.builtIn != 0) << c.id;
        EXPECT_EQ(uniconv_HandleFree(h), ORV_OK);
    }
}

// Spread rows are built for the engines that read them and left out for the others, which would
// only carry their memory (cp300 serves the host double-byte and mixed engines alone).
TEST_F(Selection, SpreadRowsOnlyForTheEnginesThatReadThem) {
    // spread tells whether the engine chosen for the identifier reads the extra rows, which is
    // decided by the engine and not by the table file.
    struct Case {
        int32_t id;
        bool spread;
    } cases[] = {{6, true}, {7, true}, {932, true}, {950, true}, {48, true},
                 {9, false}, {300, false}, {930, false}, {933, false}};
    for (const auto& c : cases) {
        UniconvHandle* h = nullptr;
        ASSERT_EQ(uniconv_HandleGet(c.id, &h), ORV_OK) << c.id;
        auto* t = static_cast<const orv::ConvTable*>(static_cast<orv::CacheEntry*>(h->tableEntry)->object);
        EXPECT_EQ(t->spread != nullptr, c.spread) << c.id;
        // Both sets of rows depend on the same condition, so they are present or absent together.
        EXPECT_EQ(t->fromSRows != nullptr, c.spread) << c.id;
        EXPECT_EQ(uniconv_HandleFree(h), ORV_OK);
        // Makes the next identifier build its table afresh, even if it names the same file.
        EXPECT_EQ(uniconv_CvtCacheClear(), ORV_OK);
    }
}

// The 46 built-in records: identifiers, type, own identifier, built in, expansion, substitutes
// and user-defined area, and that every engine slot is filled.
TEST(Records, AllFortySix) {
    // own is the identifier kept in the record. It differs from id for three aliases: 819 uses the
    // record of 1, 954 that of 7 and 34 that of 950.
    struct Rec {
        int32_t id, type, own, builtIn, expansion;
        uint8_t sub;
        uint16_t dbcsSub;
        int32_t udc;
    } recs[] = {
        {-4, 4, -4, 1, 3, 0x1A, 0, 0},          {-2, -1, -2, 0, 1, 0x1A, 0, 0},
        {0, 1, 0, 1, 1, 0x1A, 0, 0},            {1, 1, 1, 1, 1, 0x1A, 0, 0},
        {819, 1, 1, 1, 1, 0x1A, 0, 0},          {6, 2, 6, 0, 2, 0x1A, 0xFCFC, 1880},
        {7, 3, 7, 0, 2, 0x1A, 0xFCFC, 0},       {954, 3, 7, 0, 2, 0x1A, 0xFCFC, 0},
        {8, 2, 8, 0, 2, 0x1A, 0xFCFC, 0},       {9, 3, 9, 0, 4, 0x1A, 0xFCFC, 1880},
        {10, 2, 10, 0, 2, 0x1A, 0xFCFC, 1880},  {11, 2, 11, 0, 2, 0x1A, 0xFCFC, 1880},
        {34, 2, 950, 0, 2, 0x1A, 0xFCFC, 1880}, {950, 2, 950, 0, 2, 0x1A, 0xFCFC, 1880},
        {36, 2, 36, 0, 2, 0x1A, 0xAFFE, 0},     {47, 2, 47, 0, 2, 0x1A, 0xFCFC, 1880},
        {48, 3, 48, 0, 4, 0x1A, 0xFCFC, 0},     {49, 3, 49, 0, 2, 0x1A, 0xFCFC, 0},
        {50, 2, 50, 0, 2, 0x1A, 0xFCFC, 1880},  {52, 2, 52, 0, 2, 0x1A, 0xFCFC, 1894},
        {53, 2, 53, 0, 2, 0x1A, 0xFCFC, 6217},  {55, 2, 55, 0, 2, 0x1A, 0xFCFC, 1880},
        {932, 2, 932, 0, 2, 0x1A, 0xFCFC, 1880}, {936, 2, 936, 0, 2, 0x1A, 0xFCFC, 1880},
        {949, 2, 949, 0, 2, 0x1A, 0xAFFE, 1880}, {290, 1, 290, 1, 1, 0x3F, 0, 0},
        {420, 1, 420, 1, 1, 0x3F, 0, 0},        {833, 1, 833, 1, 1, 0x3F, 0, 0},
        {836, 1, 836, 1, 1, 0x3F, 0, 0},        {870, 1, 870, 1, 1, 0x3F, 0, 0},
        {875, 1, 875, 1, 1, 0x3F, 0, 0},        {1027, 1, 1027, 1, 1, 0x3F, 0, 0},
        {1047, 1, 1047, 1, 1, 0x3F, 0, 0},      {300, 2, 300, 0, 2, 0x00, 0xFEFE, 4370},
        {4396, 2, 4396, 0, 2, 0x00, 0xFEFE, 1880}, {834, 2, 834, 0, 2, 0x00, 0xFEFE, 1880},
        {835, 2, 835, 0, 2, 0x00, 0xFEFE, 6204}, {837, 2, 837, 0, 2, 0x00, 0xFEFE, 1880},
        {930, 5, 930, 0, 4, 0x3F, 0xFEFE, 4370}, {939, 5, 939, 0, 4, 0x3F, 0xFEFE, 4370},
        {5026, 5, 5026, 0, 4, 0x3F, 0xFEFE, 1880}, {5035, 5, 5035, 0, 4, 0x3F, 0xFEFE, 1880},
        {3000, 5, 3000, 0, 4, 0x3F, 0xFEFE, 4370}, {3001, 5, 3001, 0, 4, 0x3F, 0xFEFE, 4370},
        {3002, 5, 3002, 0, 4, 0x3F, 0xFEFE, 1880}, {3003, 5, 3003, 0, 4, 0x3F, 0xFEFE, 1880},
        {933, 5, 933, 0, 4, 0x3F, 0xFEFE, 1880}, {935, 5, 935, 0, 4, 0x3F, 0xFEFE, 1880},
        {937, 5, 937, 0, 4, 0x3F, 0xFEFE, 6204},
    };
    std::vector<const orv::ConvEngine*> distinct;
    for (const auto& r : recs) {
        const orv::ConvEngine* e = nullptr;
        ASSERT_EQ(orv::ConvEngine_Find(r.id, &e), ORV_OK) << r.id;
        EXPECT_EQ(e->encodingType, r.type) << r.id;
        EXPECT_EQ(e->charsetId, r.own) << r.id;
        EXPECT_EQ(e->builtIn, r.builtIn) << r.id;
        EXPECT_EQ(e->expansionFactor, r.expansion) << r.id;
        EXPECT_EQ(e->substituteChar, r.sub) << r.id;
        EXPECT_EQ(e->dbcsSubstituteChar, r.dbcsSub) << r.id;
        EXPECT_EQ(e->udcCount, r.udc) << r.id;
        // Combines the three fields with OR, so a single check shows that all of them are zero in
        // the record.
        EXPECT_EQ(e->custom | e->tableRef | e->properties, 0) << r.id;
        EXPECT_EQ(e->tableEntry, nullptr);
        EXPECT_NE(e->toS, nullptr) << r.id;
        EXPECT_NE(e->fromS, nullptr) << r.id;
        // Of the built-in single-byte records, 0 and 1 need no decoding table; the host ones, from
        // 290 up, do.
        EXPECT_EQ(e->sbcsFromSTable != nullptr, r.builtIn && r.type == 1 && r.own >= 290) << r.id;
        EXPECT_EQ(e->sbcsToSTable != nullptr, r.id == 1047) << r.id;
        // Compares addresses, so an alias that returns the same record is counted once. The 49
        // rows less three aliases leave 46.
        if (std::find(distinct.begin(), distinct.end(), e) == distinct.end()) distinct.push_back(e);
    }
    EXPECT_EQ(distinct.size(), size_t(orv::kEngineRecordCount));
    // Some of these, such as 2, 37 and 437, still get a converter, because the handle functions
    // fall back to the generic record and a table name. The search itself knows nothing of that.
    for (int32_t id : {-5, -3, -1, 2, 37, 437, 1259, 5000}) {
        const orv::ConvEngine* e = reinterpret_cast<const orv::ConvEngine*>(1);
        EXPECT_EQ(orv::ConvEngine_Find(id, &e), ORV_E_CONV_NO_RECORD) << id;
        EXPECT_EQ(e, nullptr);
    }
}

TEST(Records, TableNames) {
    // Also covers identifiers with their own record, such as 954 and 55, and ones without a name,
    // either because the converter is built in or because there is none.
    struct Case {
        int32_t id;
        const char16_t* name;  // null: none
    } cases[] = {
        {2, u"cp850"}, {5, u"mac"}, {12, u"iso88592"}, {18, u"iso10"}, {26, u"mac_cyr"}, {45, u"mac_euro"},
        {46, u"cp874ibm"}, {55, u"cp932ms3"}, {921, u"iso13"}, {923, u"iso15"}, {954, u"sjis"},
        {5035, u"cp300"}, {937, u"cp835"}, {935, u"cp837"}, {37, u"cp037"}, {273, u"cp273"},
        {1006, u"cp1006"}, {1145, u"cp1145"}, {1258, u"cp1258"}, {0, nullptr}, {1, nullptr},
        {22, nullptr}, {25, nullptr}, {35, nullptr}, {38, nullptr}, {40, nullptr}, {56, nullptr},
        {-2, nullptr}, {1259, nullptr}, {1139, nullptr}, {1150, nullptr}, {290, nullptr},
    };
    for (const auto& c : cases) {
        // Nine units hold the longest names, such as "iso88592", with the terminator. The fill
        // shows whether a failed lookup wrote to the buffer.
        unichar buf[9] = {0x7777, 0x7777, 0x7777, 0x7777, 0x7777, 0x7777, 0x7777, 0x7777, 0x7777};
        int32_t rc = orv::ConvEngine_TableName(c.id, buf);
        if (c.name) {
            EXPECT_EQ(rc, 0) << c.id;
            EXPECT_EQ(orvtest::FromUnits(buf), std::u16string(c.name)) << c.id;
        } else {
            EXPECT_EQ(rc, -1) << c.id;
            EXPECT_EQ(buf[0], 0x7777) << c.id;
        }
    }
}

TEST_F(Selection, BuiltInsTouchNoFileCacheOrLock) {
    const auto locks = orvtest::Counters().locks;
    for (int32_t id : {-4, 0, 1, 819, 290, 420, 833, 836, 870, 875, 1027, 1047}) {
        UniconvHandle* h;
        // A null request is accepted here, since a built-in converter has no table to locate.
        ASSERT_EQ(uniconv_HandleGetR(id, nullptr, &h), ORV_OK) << id;
        EXPECT_EQ(h->builtIn, 1);
        EXPECT_EQ(uniconv_HandleFree(h), ORV_OK);
    }
    EXPECT_EQ(orvtest::Counters().locks, locks);
    EXPECT_EQ(orv::CvtCache.head, nullptr);
    UniconvHandle* h = reinterpret_cast<UniconvHandle*>(1);
    // The same call for 437 needs a table file, so the missing request is an error and the preset
    // pointer has to become null.
    EXPECT_EQ(uniconv_HandleGetR(437, nullptr, &h), ORV_E_NULL_REQUEST);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(uniconv_HandleFree(nullptr), ORV_E_CONV_NULL_HANDLE);
}

TEST_F(Selection, CallerTableNameIsCutAt31Units) {
    // A 40-unit name is looked up by its first 31 units.
    std::u16string longName = u"cp1252" + std::u16string(34, u'x');
    UniconvHandle* h;
    EXPECT_EQ(uniconv_HandleGetU(1252, nullptr, nullptr, U(longName), &h), ORV_E_NULL_REQUEST);
    I18nRequest req = {1, 0, 0};
    // Cut to 31 units the name is "cp1252" with 25 x's, which the data tree does not contain. The
    // failure shows that there is no fallback to the table of identifier 1252.
    EXPECT_EQ(uniconv_HandleGetU(1252, &req, nullptr, U(longName), &h), ORV_E_CANNOT_OPEN);
    orvtest::TempDir d;
    // 6 + 25 = 31 characters, the length to which the 40-unit name is cut.
    std::string cut = "cp1252" + std::string(25, 'x');
    orvtest::WriteFileBytes(d.file(cut + ".uct"), Uct().b);
    I18nRequest r2 = {1, 0, 2};
    std::u16string dirU = Widen(d.path());
    ASSERT_EQ(uniconv_HandleGetU(1252, &r2, U(dirU), U(longName), &h), ORV_OK);
    // The identifier stays the one passed in, although the table came from a file with another
    // name.
    EXPECT_EQ(h->charsetId, 1252);
    uniconv_HandleFree(h);
}

}  // namespace
