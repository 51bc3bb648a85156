// Collation handles: built-in and file-based handles, the sort table loader and its checks,
// sharing through the SrtCache, properties, failure paths, and the shipped sort tables.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <string>
#include <thread>
#include <vector>

#include "counting_host.h"
#include "sort/sort_tables.h"
#include "unitext.h"
#ifdef ORV_HAVE_ICU
#include <unicode/ucnv.h>
#endif

using namespace orv;
using orvtest::U;

namespace {

// Bytes of a sort table file: pages given as high byte -> (first, weights from first on).
struct Page {
    // Low byte of the first character in the run; later weights belong to consecutive low bytes.
    int first;
    std::vector<uint32_t> weights;
};

// Stores v big-endian, so 1152 (0x480) becomes 00 00 04 80. There is no bounds check: the vector
// must already reach at + 4.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 24);
    b[at + 1] = uint8_t(v >> 16);
    b[at + 2] = uint8_t(v >> 8);
    b[at + 3] = uint8_t(v);
}

// Builds a file image in three parts: a 128-byte header, an index of 256 words from byte 128, and
// the page data from byte 1152. One page with first 0x10 and a single weight gives the data words
// 0x10, 0x10 and the weight, so the image is 1152 + 12 = 1164 bytes. The loader tests start from
// such an image and damage it where needed.
std::vector<uint8_t> SortFile(const std::map<int, Page>& pages, int maxPage) {
    std::vector<uint32_t> data;
    // 0xFFFFFFFF marks a page the file does not carry; handles then fall back to the default page.
    std::vector<uint32_t> index(256, 0xFFFFFFFFu);
    for (auto& [h, p] : pages) {
        // The index counts 32-bit words from the start of the data, not bytes. It must be taken
        // before the run is appended, so that it points at the run's first bound.
        index[h] = uint32_t(data.size());
        data.push_back(uint32_t(p.first));
        // The upper bound is inclusive: first 0x41 with two weights gives 0x42. An empty weight
        // list would give first - 1, a reversed run, so pages need at least one weight.
        data.push_back(uint32_t(p.first + int(p.weights.size()) - 1));
        data.insert(data.end(), p.weights.begin(), p.weights.end());
    }
    std::vector<uint8_t> b(1152 + data.size() * 4, 0);
    memcpy(b.data(), "STBL", 4);
    // Byte order mark FE FF, matching the big-endian words written by Put32; the loader refuses FF
    // FE.
    b[6] = 0xFE;
    b[7] = 0xFF;
    Put32(b, 80, 1152);
    // End of the data as a byte offset, which here equals the file size. The size must be final
    // before this is written.
    Put32(b, 84, uint32_t(b.size()));
    // Taken from the caller rather than from the pages, so a test can place a page above the limit
    // and see it ignored.
    b[88] = uint8_t(maxPage);
    for (int i = 0; i < 256; ++i) Put32(b, 128 + size_t(i) * 4, index[i]);
    for (size_t i = 0; i < data.size(); ++i) Put32(b, 1152 + i * 4, data[i]);
    return b;
}

// Gives each test an empty table cache and a temporary collate/unicode directory reached through
// the ORVTEST environment variable. Tests put files there with Write and open them with Get or by
// identifier.
class SortFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Entries left by an earlier test would upset the counts from CachedEntries.
        unisort_SrtCacheClear();
        dir_ = std::make_unique<orvtest::TempDir>();
        std::string sub = dir_->file("collate");
        mkdir(sub.c_str(), 0755);
        mkdir((sub + "/unicode").c_str(), 0755);
        env_ = std::make_unique<orvtest::ScopedEnv>("ORVTEST", dir_->path().c_str());
        i18nuni_RequestSetDefaults(&request_);
    }
    void TearDown() override {
        // Doubles as a leak check: clearing reports ORV_E_IN_USE while a handle is still open, so
        // a test that forgets a HandleFree fails here.
        EXPECT_EQ(unisort_SrtCacheClear(), ORV_OK);
        env_.reset();
        dir_.reset();
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        orvtest::WriteFileBytes(dir_->file("collate/unicode/" + name + ".ust"), bytes);
    }
    // Passes no directory, so the file is looked up where Write puts it. The name goes in without
    // the .ust suffix.
    int32_t Get(int32_t id, const char16_t* file, UnisortHandle** h) {
        return unisort_HandleGetById(id, &request_, nullptr, reinterpret_cast<const unichar*>(file),
                                     h);
    }
    std::unique_ptr<orvtest::TempDir> dir_;
    std::unique_ptr<orvtest::ScopedEnv> env_;
    I18nRequest request_;
};

// Walks the list without taking a lock, so call it only while no other thread is opening or
// freeing handles.
int CachedEntries() {
    int n = 0;
    for (CacheEntry* e = SrtCache.head; e; e = e->next) ++n;
    return n;
}

// Takes a single step of the element iterator over the whole string and returns its first element,
// or 0 when the step yields none. The upper 16 bits are the primary weight, which is why callers
// shift by 16 to compare letters regardless of accent and case. A contraction such as Hungarian cs
// is matched because the full string is passed.
uint32_t FirstElement(const UnisortHandle* h, const std::u16string& s, int32_t* count = nullptr) {
    uint32_t e[kMaxElements] = {0};
    int32_t n = 0;
    unisort_NextElements(h, U(s), U(s) + s.size(), e, &n);
    if (count) *count = n;
    return n ? e[0] : 0;
}

TEST(Handles, BuiltinNeedsNoRequest) {
    UnisortHandle* h = reinterpret_cast<UnisortHandle*>(1);
    ASSERT_EQ(unisort_HandleGetById(51, nullptr, nullptr, nullptr, &h), ORV_OK);
    EXPECT_EQ(unisort_GetCollationID(h), 51);
    // Built-in orders do not come from a file, so they hold no reference on the table cache.
    EXPECT_EQ(h->cacheEntry, nullptr);
    EXPECT_EQ(unisort_HandleFree(h), ORV_OK);
    ASSERT_EQ(unisort_HandleGetById(53, nullptr, nullptr, nullptr, &h), ORV_OK);
    EXPECT_EQ(unisort_GetCollationID(h), 52);  // 52 and 53 share one record
    EXPECT_EQ(unisort_HandleFree(h), ORV_OK);
}

TEST(Handles, UnknownAndNull) {
    // The non-null start value lets the null check after the loop show that a refused request
    // clears the output pointer.
    UnisortHandle* h = reinterpret_cast<UnisortHandle*>(1);
    for (int32_t id : {-5, -1, 100, 1, 49, 60, 266, 512})
        EXPECT_EQ(unisort_HandleGetById(id, nullptr, nullptr, nullptr, &h), ORV_E_BAD_COLLATION)
            << id;
    EXPECT_EQ(h, nullptr);
    // 58 is a known identifier but needs a file, so the missing request is what gets reported, not
    // a bad collation.
    EXPECT_EQ(unisort_HandleGetById(58, nullptr, nullptr, nullptr, &h), ORV_E_NULL_REQUEST);
    I18nRequest r;
    i18nuni_RequestSetDefaults(&r);
    h = reinterpret_cast<UnisortHandle*>(1);
    EXPECT_EQ(unisort_HandleGetById(-2, &r, nullptr, nullptr, &h), ORV_E_BAD_RESOURCE_NAME);
    EXPECT_EQ(h, nullptr);  // -2 names no file of its own
    EXPECT_EQ(unisort_HandleFree(nullptr), ORV_E_NULL_COLLATION);
    // A null handle yields -3 as its identifier instead of an error code.
    EXPECT_EQ(unisort_GetCollationID(nullptr), -3);
    CollationProps p;
    EXPECT_EQ(unisort_GetCollationProps(nullptr, &p), ORV_E_NULL_COLLATION);
}

TEST(Handles, Properties) {
    struct Case {
        int32_t id;
        std::vector<uint32_t> props;  // ignoreCase .. spaceSignificant in record order
        // Bits of an element that take part in comparison. With 0xFFFF1FE0 the elements 0x08610402
        // and 0x08610408 both reduce to 0x08610400, so case drops out; 0xFFFF1FFF keeps them
        // apart, and 0xFFFF0000 leaves only the primary.
        uint32_t mask;
    };
    const Case cases[] = {
        {258, {0, 0, 0, 1, 0, 1, 0}, 0xFFFF1FFF}, {54, {1, 1, 1, 0, 0, 0, 0}, 0xFFFF0000},
        {45, {0, 0, 0, 0, 0, 0, 0}, 0xFFFF1FFF},  {46, {1, 0, 0, 0, 0, 0, 0}, 0xFFFF1FE0},
        {57, {1, 1, 1, 0, 0, 0, 0}, 0xFFFF0000},  {50, {0, 0, 0, 0, 0, 0, 0}, 0},
        {71, {1, 0, 0, 0, 0, 0, 0}, 0xFFFF1FE0},
    };
    for (const Case& c : cases) {
        UnisortHandle* h = nullptr;
        ASSERT_EQ(unisort_HandleGetById(c.id, nullptr, nullptr, nullptr, &h), ORV_OK);
        CollationProps p;
        ASSERT_EQ(unisort_GetCollationProps(h, &p), ORV_OK);
        // The order must match the props lists above, since the vectors are compared position by
        // position.
        std::vector<uint32_t> got = {p.ignoreCase,       p.ignoreAccents,        p.upperFirst,
                                     p.frenchSecondary,  p.noIgnorableOrder,     p.laterIgnorableHigher,
                                     p.spaceSignificant};
        EXPECT_EQ(got, c.props) << c.id;
        EXPECT_EQ(h->weightMask, c.mask) << c.id;
        unisort_HandleFree(h);
    }
}

TEST(Handles, ByteSwapHeader) {
    uint8_t h[128], orig[128];
    // Multiplying by the odd number 7 gives 128 different byte values, so a byte that lands in the
    // wrong place cannot match by chance.
    for (int i = 0; i < 128; ++i) h[i] = orig[i] = uint8_t(i * 7 + 1);
    unisort_ByteSwapHeader(h);
    // Bytes 4 and 6 trade with their direct neighbour, as two-byte fields do. Bytes 8, 84 and 100
    // trade with the byte three further on, as four-byte fields do.
    EXPECT_EQ(h[4], orig[5]);
    EXPECT_EQ(h[6], orig[7]);
    EXPECT_EQ(h[8], orig[11]);
    EXPECT_EQ(h[84], orig[87]);
    EXPECT_EQ(h[100], orig[103]);
    // Samples from the parts of the header that must keep their order; 88 is the single-byte page
    // limit.
    for (int i : {16, 50, 79, 88, 95, 104, 127}) EXPECT_EQ(h[i], orig[i]) << i;
    // Swapping is its own inverse, so a second call has to restore the full header.
    unisort_ByteSwapHeader(h);
    EXPECT_EQ(memcmp(h, orig, 128), 0);
}

TEST(Tailorings, BuiltinOrders) {
    UnisortHandle *h47, *h45, *h69;
    ASSERT_EQ(unisort_HandleGetById(47, nullptr, nullptr, nullptr, &h47), ORV_OK);
    ASSERT_EQ(unisort_HandleGetById(45, nullptr, nullptr, nullptr, &h45), ORV_OK);
    ASSERT_EQ(unisort_HandleGetById(69, nullptr, nullptr, nullptr, &h69), ORV_OK);
    // Order 47 treats ä as a letter of its own after z, while order 45 gives it the primary of a
    // and leaves the difference to lower levels.
    EXPECT_GT(FirstElement(h47, u"\u00E4") >> 16, FirstElement(h47, u"z") >> 16);
    EXPECT_EQ(FirstElement(h45, u"\u00E4") >> 16, FirstElement(h45, u"a") >> 16);
    // Hungarian cs is one element above every c + letter
    int32_t n = 0;
    uint32_t cs = FirstElement(h69, u"cs", &n);
    EXPECT_EQ(n, 1);
    // The letter s is left out of the list because c + s is the contraction itself and could not
    // be greater than itself.
    for (char16_t next : std::u16string(u"abcdefghijklmnopqrtuvwxyz")) {
        std::u16string s = {u'c', next};
        EXPECT_GT(cs >> 16, FirstElement(h69, s) >> 16);
    }
    // Hungarian ő sorts with ö, after o
    EXPECT_EQ(FirstElement(h69, u"\u0151") >> 16, FirstElement(h69, u"\u00F6") >> 16);
    EXPECT_GT(FirstElement(h69, u"\u00F6") >> 16, FirstElement(h69, u"o") >> 16);
    unisort_HandleFree(h47);
    unisort_HandleFree(h45);
    unisort_HandleFree(h69);
}

TEST_F(SortFiles, MissingFile) {
    UnisortHandle* h = reinterpret_cast<UnisortHandle*>(1);
    EXPECT_EQ(unisort_HandleGetById(58, &request_, nullptr, nullptr, &h), ORV_E_CANNOT_OPEN);
    EXPECT_EQ(h, nullptr);
    // A failed open must not leave an entry behind that a later request could hit.
    EXPECT_EQ(CachedEntries(), 0);
}

TEST_F(SortFiles, SharedEntryAndOwnDirectories) {
    // Covers U+0410 alone: page 04, first 0x10, one weight. Both 58 and 59 read this file and
    // differ in their properties.
    Write("rusdict", SortFile({{0x04, {0x10, {0x0B010408}}}}, 4));
    UnisortHandle *a = nullptr, *b = nullptr;
    ASSERT_EQ(unisort_HandleGetById(58, &request_, nullptr, nullptr, &a), ORV_OK);
    ASSERT_EQ(unisort_HandleGetById(59, &request_, nullptr, nullptr, &b), ORV_OK);
    ASSERT_EQ(CachedEntries(), 1);
    EXPECT_EQ(a->cacheEntry, b->cacheEntry);
    EXPECT_EQ(a->cacheEntry->users, 2);
    EXPECT_EQ(a->cacheEntry->openCount, 2);
    // Only the loaded tables are shared; each handle has a page directory of its own.
    EXPECT_NE(a->pageDirectory, b->pageDirectory);
    CollationProps pa, pb;
    unisort_GetCollationProps(a, &pa);
    unisort_GetCollationProps(b, &pb);
    EXPECT_EQ(pa.ignoreCase, 0u);
    EXPECT_EQ(pb.ignoreCase, 1u);
    // The file's page 04 replaces the default page as a whole; other pages stay default.
    EXPECT_EQ(FirstElement(a, u"\u0410"), 0x0B010408u);
    int32_t n = -1;
    // Implicit primaries start at 0xFBC0 plus the code point shifted right by 15. For U+0411 the
    // shift gives 0, hence 0xFBC0 in the upper half.
    EXPECT_EQ(FirstElement(a, u"\u0411", &n), 0xFBC00402u);  // outside the run: implicit
    EXPECT_EQ(FirstElement(a, u"a"), 0x08610402u);
    EXPECT_EQ(FirstElement(a, u"\u00C6"), 0x08610408u);  // the Æ table of file-based handles
    // Refused because a and b still use the entry, and the checks below rely on it having survived
    // the call.
    EXPECT_EQ(unisort_SrtCacheClear(), ORV_E_IN_USE);
    EXPECT_EQ(unisort_HandleFree(a), ORV_OK);
    EXPECT_EQ(a = nullptr, nullptr);
    EXPECT_EQ(b->cacheEntry->users, 1);
    EXPECT_EQ(b->cacheEntry->openCount, 1);
    EXPECT_EQ(unisort_HandleFree(b), ORV_OK);
    EXPECT_EQ(CachedEntries(), 1);  // stays cached while idle
}

TEST_F(SortFiles, CallerFileName) {
    Write("x", SortFile({{0x00, {0x61, {0x01000402}}}}, 0));
    UnisortHandle* h = nullptr;
    // Identifier 100 is refused on its own, but with a file name it is accepted and reported back
    // unchanged.
    ASSERT_EQ(Get(100, u"x", &h), ORV_OK);
    EXPECT_EQ(unisort_GetCollationID(h), 100);
    CollationProps p;
    unisort_GetCollationProps(h, &p);
    EXPECT_EQ(p.ignoreCase + p.ignoreAccents + p.upperFirst + p.frenchSecondary +
                  p.noIgnorableOrder + p.laterIgnorableHigher + p.spaceSignificant,
              0u);
    EXPECT_EQ(h->weightMask, 0xFFFF1FFFu);
    EXPECT_EQ(FirstElement(h, u"a"), 0x01000402u);
    unisort_HandleFree(h);
    // -2 names no file, so it works only when the caller supplies one.
    ASSERT_EQ(Get(-2, u"x", &h), ORV_OK);
    EXPECT_EQ(unisort_GetCollationID(h), -2);
    unisort_HandleFree(h);
    ASSERT_EQ(Get(45, u"x", &h), ORV_OK);  // a file name overrides a built-in identifier
    EXPECT_EQ(h->builtin, 0);
    EXPECT_EQ(FirstElement(h, u"a"), 0x01000402u);
    unisort_HandleFree(h);
}

TEST_F(SortFiles, CallersDirectory) {
    orvtest::TempDir own;
    orvtest::WriteFileBytes(own.file("mine.ust"), SortFile({{0x00, {0x61, {0x01000402}}}}, 0));
    std::u16string dir = orvtest::Widen(own.path());
    // Changes a copy, so the fixture's request keeps its default store type.
    I18nRequest r = request_;
    r.storeType = 2;
    UnisortHandle* h = nullptr;
    ASSERT_EQ(unisort_HandleGetById(100, &r, U(dir), U(u"mine"), &h), ORV_OK);
    EXPECT_EQ(FirstElement(h, u"a"), 0x01000402u);
    unisort_HandleFree(h);
    // With store type 2 the directory argument is required; a null one is an error and not a cue
    // to use the default location.
    EXPECT_EQ(unisort_HandleGetById(100, &r, nullptr, U(u"mine"), &h), ORV_E_BAD_DIRECTORY);
    EXPECT_EQ(h, nullptr);
}

TEST_F(SortFiles, DefaultPageWhereTheFileHasNone) {
    // page 00 marked absent in the index, page 05 above maxPage: both use the default pages
    std::map<int, Page> pages = {{0x05, {0x00, {0x12345402}}}};
    // The limit 4 lies below the only page, 05, although its index entry is valid. Page 00 keeps
    // the absent mark.
    Write("x", SortFile(pages, 4));
    UnisortHandle* h = nullptr;
    ASSERT_EQ(Get(100, u"x", &h), ORV_OK);
    EXPECT_EQ(FirstElement(h, u"a"), 0x08610402u);
    EXPECT_NE(FirstElement(h, u"\u0500"), 0x12345402u);
    unisort_HandleFree(h);
}

TEST_F(SortFiles, CorruptFilesAreRefused) {
    // Four data words: 0x41, 0x42 and two weights, 1168 bytes in all. The bounds sit at bytes 1152
    // and 1156, and index entry 0 at byte 128; the edits below aim at these places.
    auto good = SortFile({{0x00, {0x41, {0x01000408, 0x01010408}}}}, 0);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t rc;
    };
    std::vector<Case> cases;
    // Applies one edit to a copy of the good image, so each case has a single defect and its
    // return code can be tied to it.
    auto with = [&](const char* what, auto edit, int32_t rc) {
        auto b = good;
        edit(b);
        cases.push_back({what, b, rc});
    };
    with("mark FF FE", [](auto& b) { b[6] = 0xFF, b[7] = 0xFE; }, ORV_E_INVALID_FILE);
    with("magic", [](auto& b) { b[0] = 'X'; }, ORV_E_INVALID_FILE);
    with("offset 1153", [](auto& b) { Put32(b, 80, 1153); }, ORV_E_INVALID_FILE);
    with("end 1152", [](auto& b) { Put32(b, 84, 1152); }, ORV_E_INVALID_FILE);
    with("end below offset", [](auto& b) { Put32(b, 84, 100); }, ORV_E_INVALID_FILE);
    // The data holds words 0 to 3, so 4 is the first offset outside it.
    with("index past data", [](auto& b) { Put32(b, 128, 4); }, ORV_E_INVALID_FILE);
    // As a byte offset this is 0x1FFFFFFC0, which no longer fits in 32 bits; the bounds check has
    // to hold without relying on a wrapped product.
    with("index huge", [](auto& b) { Put32(b, 128, 0x7FFFFFF0); }, ORV_E_INVALID_FILE);
    // The run 0x41 to 0x44 needs four weights, but only two follow.
    with("run past data", [](auto& b) { Put32(b, 1156, 0x44); }, ORV_E_INVALID_FILE);
    with("run above 255", [](auto& b) { Put32(b, 1156, 256); }, ORV_E_INVALID_FILE);
    with("run reversed", [](auto& b) { Put32(b, 1152, 0x43); }, ORV_E_INVALID_FILE);
    with("negative first", [](auto& b) { Put32(b, 1152, 0xFFFFFFFF); }, ORV_E_INVALID_FILE);
    with("short header", [](auto& b) { b.resize(100); }, ORV_E_FILE_TOO_SHORT);
    with("short index", [](auto& b) { b.resize(600); }, ORV_E_FILE_TOO_SHORT);
    // The header still promises 1168 bytes while the file ends at 1166.
    with("short data", [](auto& b) { b.resize(b.size() - 2); }, ORV_E_FILE_TOO_SHORT);
    // Baseline of live allocations; returning to it after each refusal shows that partly loaded
    // tables were released.
    int64_t live = orvtest::Counters().liveBlocks;
    for (const Case& c : cases) {
        Write("bad", c.bytes);
        UnisortHandle* h = reinterpret_cast<UnisortHandle*>(1);
        int32_t rc = Get(100, u"bad", &h);
        EXPECT_EQ(rc, c.rc) << c.what;
        EXPECT_EQ(h, nullptr) << c.what;
        EXPECT_EQ(CachedEntries(), 0) << c.what;
        EXPECT_EQ(orvtest::Counters().liveBlocks, live) << c.what;
    }
    // a page index beyond maxPage is not consulted, so it may hold anything
    auto b = good;
    Put32(b, 128 + 9 * 4, 0x7FFFFFF0);
    Write("ok", b);
    UnisortHandle* h = nullptr;
    EXPECT_EQ(Get(100, u"ok", &h), ORV_OK);
    unisort_HandleFree(h);
}

TEST_F(SortFiles, OutOfMemoryAndLockFailures) {
    Write("x", SortFile({{0x00, {0x41, {0x01000408}}}}, 0));
    int successes = 0;
    // Moves the single failing allocation one step further each round, from the first one of a
    // load to beyond the last.
    for (int64_t n = 1; n <= 12; ++n) {
        // Forces a real load in each round; a cache hit would skip the allocations under test.
        unisort_SrtCacheClear();
        int64_t live = orvtest::Counters().liveBlocks;
        orvtest::FailAllocationAfter(n);
        UnisortHandle* h = reinterpret_cast<UnisortHandle*>(1);
        int32_t rc = Get(100, u"x", &h);
        // Disarms the failure before the checks and the cleanup run.
        orvtest::FailAllocationAfter(0);
        if (rc == ORV_OK) {
            ++successes;  // the failed allocation was retried after a purge, or none failed
            unisort_HandleFree(h);
            // The tables stay cached after the handle is freed, so they must be dropped before
            // live blocks are compared.
            unisort_SrtCacheClear();
        } else {
            EXPECT_EQ(rc, ORV_E_NO_MEMORY) << n;
            EXPECT_EQ(h, nullptr);
            EXPECT_EQ(CachedEntries(), 0) << n;
        }
        EXPECT_EQ(orvtest::Counters().liveBlocks, live) << n;
    }
    EXPECT_GE(successes, 3);  // two retried table arrays and the runs past the last allocation
    // a hit needs only the handle and its directory
    UnisortHandle *a = nullptr, *b = reinterpret_cast<UnisortHandle*>(1);
    ASSERT_EQ(Get(100, u"x", &a), ORV_OK);
    // The second allocation of a hit fails, after the first has succeeded. The user count of 1
    // below shows that the failed request leaves no reference on the shared entry.
    orvtest::FailAllocationAfter(2);
    EXPECT_EQ(Get(100, u"x", &b), ORV_E_NO_MEMORY);
    orvtest::FailAllocationAfter(0);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(a->cacheEntry->users, 1);

    orvtest::FailLocks(true);
    EXPECT_EQ(Get(100, u"x", &b), ORV_E_LOCK_FAILED);
    // A free that cannot take the lock must leave the handle intact, because the same pointer is
    // freed again once locks work.
    EXPECT_EQ(unisort_HandleFree(a), ORV_E_LOCK_FAILED);
    orvtest::FailLocks(false);
    EXPECT_EQ(a->cacheEntry->users, 1);  // left as it was
    EXPECT_EQ(unisort_HandleFree(a), ORV_OK);
}

TEST_F(SortFiles, FailedTableAllocationPurgesIdleTablesAndRetries) {
    Write("x", SortFile({{0x00, {0x41, {0x01000408}}}}, 0));
    Write("y", SortFile({{0x00, {0x42, {0x01010408}}}}, 0));
    Write("z", SortFile({{0x00, {0x43, {0x01020408}}}}, 0));
    int purgedAndLoaded = 0;
    for (int64_t n = 1; n <= 10; ++n) {
        unisort_SrtCacheClear();
        UnisortHandle *y = nullptr, *z = nullptr;
        ASSERT_EQ(Get(100, u"y", &y), ORV_OK);
        // Loaded while y is still open, so both entries are in place before either becomes idle.
        ASSERT_EQ(Get(100, u"z", &z), ORV_OK);
        unisort_HandleFree(y);  // both stay cached, idle
        unisort_HandleFree(z);
        ASSERT_EQ(CachedEntries(), 2);
        orvtest::FailAllocationAfter(n);
        UnisortHandle* x = nullptr;
        int32_t rc = Get(100, u"x", &x);
        orvtest::FailAllocationAfter(0);
        // After a purge x is the only entry. Without one, at least one of y and z remains beside
        // it and the count is 2 or more.
        if (rc == ORV_OK) {
            // a purge frees both idle tables; an insertion evicts at most one
            if (CachedEntries() == 1) ++purgedAndLoaded;
            unisort_HandleFree(x);
        }
    }
    EXPECT_EQ(purgedAndLoaded, 2);  // the page index and the page data
}

TEST_F(SortFiles, ThreadsAskingForOneFileShareOneLoad) {
    Write("rusdict", SortFile({{0x04, {0x10, {0x0B010408}}}}, 4));
    constexpr int kThreads = 8;
    std::vector<UnisortHandle*> handles(kThreads, nullptr);
    // Each thread writes only its own slot, and the slots are read after the joins, so no lock is
    // needed.
    std::vector<int32_t> results(kThreads, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            // Even threads ask for 58 and odd ones for 59, so the two identifiers race for the
            // same file.
            results[i] = unisort_HandleGetById(58 + (i & 1), &request_, nullptr, nullptr, &handles[i]);
        });
    for (auto& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(results[i], ORV_OK) << i;
    ASSERT_EQ(CachedEntries(), 1);
    EXPECT_EQ(SrtCache.head->users, kThreads);
    EXPECT_EQ(SrtCache.head->openCount, kThreads);
    // The joined thread objects must go before the vector is filled again, because the second join
    // loop would throw on a thread already joined.
    threads.clear();
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] { results[i] = unisort_HandleFree(handles[i]); });
    for (auto& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(results[i], ORV_OK) << i;
    // The head can still be read here because an entry without users stays in the cache.
    EXPECT_EQ(SrtCache.head->users, 0);
    EXPECT_EQ(SrtCache.head->openCount, 0);
}

// The shipped tables load and order as they are meant to.
class ShippedTables : public ::testing::Test {
protected:
    void SetUp() override {
        // Points the lookup at the data directory of the source tree instead of a temporary one.
        env_ = std::make_unique<orvtest::ScopedEnv>("ORVTEST", ORV_DATA_DIR);
        i18nuni_RequestSetDefaults(&request_);
    }
    void TearDown() override {
        unisort_SrtCacheClear();
        env_.reset();
    }
    std::unique_ptr<orvtest::ScopedEnv> env_;
    I18nRequest request_;
};

TEST_F(ShippedTables, AllLoad) {
    for (int32_t id : {58, 59, 63, 64, 72, 73, 74, 259, 261, 262, 263, 264, 265, 513, 514}) {
        UnisortHandle* h = nullptr;
        // A failed load does not stop the loop: the two calls below accept a null handle,
        // returning -3 and an error code.
        EXPECT_EQ(unisort_HandleGetById(id, &request_, nullptr, nullptr, &h), ORV_OK) << id;
        EXPECT_EQ(unisort_GetCollationID(h), id);
        unisort_HandleFree(h);
    }
}

TEST_F(ShippedTables, DictionaryOrders) {
    UnisortHandle *ru, *cy, *tr, *py;
    ASSERT_EQ(unisort_HandleGetById(58, &request_, nullptr, nullptr, &ru), ORV_OK);
    ASSERT_EQ(unisort_HandleGetById(63, &request_, nullptr, nullptr, &cy), ORV_OK);
    ASSERT_EQ(unisort_HandleGetById(72, &request_, nullptr, nullptr, &tr), ORV_OK);
    ASSERT_EQ(unisort_HandleGetById(513, &request_, nullptr, nullptr, &py), ORV_OK);
    // Keeps only the primary weight, so equality here means the same letter, whatever its accent
    // or case.
    auto P = [](const UnisortHandle* h, char16_t c) { return FirstElement(h, std::u16string(1, c)) >> 16; };
    // Russian: the alphabet in sequence, ё with е, other Cyrillic letters after я
    std::u16string alphabet = u"абвгдежзийклмнопрстуфхцчшщъыьэюя";
    // Strict order between neighbours is enough to prove the whole sequence. The letter ё is
    // missing from the string since it shares its primary with е, as checked next.
    for (size_t i = 1; i < alphabet.size(); ++i) EXPECT_LT(P(ru, alphabet[i - 1]), P(ru, alphabet[i]));
    EXPECT_EQ(P(ru, u'ё'), P(ru, u'е'));
    // decomposed letters that the default contractions weigh sort with their precomposed forms
    for (auto [pre, dec] : {std::pair<std::u16string, std::u16string>{u"й", u"и\u0306"},
                            {u"Й", u"И\u0306"}, {u"ї", u"і\u0308"}, {u"ё", u"е\u0308"}})
        EXPECT_EQ(unisort_DataCompare(ru, U(pre), int32_t(pre.size()), U(dec), int32_t(dec.size())), 0)
            << int(pre[0]);
    EXPECT_GT(P(ru, u'ђ'), P(ru, u'я'));
    // Cyrillic before Latin
    EXPECT_LT(P(cy, u'я'), P(cy, u'a'));
    EXPECT_LT(P(cy, u'a'), P(cy, u'b'));
    // Turkish letters
    std::u16string tur = u"abcçdefgğhıijklmnoöprsştuüvyz";
    for (size_t i = 1; i < tur.size(); ++i) EXPECT_LT(P(tr, tur[i - 1]), P(tr, tur[i])) << i;
    EXPECT_EQ(P(tr, u'I'), P(tr, u'ı'));
    EXPECT_EQ(P(tr, u'\u0130'), P(tr, u'i'));
    // pinyin: 啊 (a) before 爸 (ba) before 中 (zhong); a level-2 hanzi among them by reading
    EXPECT_LT(P(py, u'啊'), P(py, u'爸'));
    EXPECT_LT(P(py, u'爸'), P(py, u'中'));
    for (auto* h : {ru, cy, tr, py}) unisort_HandleFree(h);
}

#ifdef ORV_HAVE_ICU
// Binary orders: the primary of every character is its byte code in the character set, checked
// against ICU's converters (an independent source of the mappings).
TEST_F(ShippedTables, BinaryOrdersFollowByteCodes) {
    struct Case {
        int32_t id;
        const char* converter;
    };
    const Case cases[] = {{259, "Shift_JIS"}, {262, "GB2312"}, {263, "windows-932"},
                          {264, "windows-950"},      {265, "EUC-KR"},  {261, "EUC-JP"}};
    for (const Case& c : cases) {
        UnisortHandle* h = nullptr;
        ASSERT_EQ(unisort_HandleGetById(c.id, &request_, nullptr, nullptr, &h), ORV_OK);
        UErrorCode status = U_ZERO_ERROR;
        UConverter* cnv = ucnv_open(c.converter, &status);
        ASSERT_TRUE(U_SUCCESS(status)) << c.converter;
        // By default ICU writes a substitution character for what it cannot map, which would look
        // like a valid code. Stopping turns that into a failure, and the loop skips the character.
        ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        int checked = 0, differ = 0;
        for (uint32_t u = 0x20; u < 0xFFFE; ++u) {
            // Surrogates are not characters on their own and have no byte code.
            if (u >= 0xD800 && u < 0xE000) continue;
            UChar src = UChar(u);
            char out[8];
            // ICU functions return at once when status already holds a failure, so it has to be
            // reset before each conversion.
            status = U_ZERO_ERROR;
            int32_t len = ucnv_fromUChars(cnv, out, sizeof out, &src, 1, &status);
            // Codes longer than two bytes do not fit a 16-bit primary and are left out, such as
            // the three-byte ones of EUC-JP.
            if (U_FAILURE(status) || len < 1 || len > 2) continue;
            // One byte 0x41 gives 0x0041, and the bytes 0x88 0x9F give 0x889F. The casts stop a
            // signed char from spreading its sign bit into the upper bits.
            uint32_t code = len == 1 ? uint8_t(out[0])
                                     : (uint32_t(uint8_t(out[0])) << 8) | uint8_t(out[1]);
            std::u16string s(1, char16_t(u));
            int32_t units = 0;
            // no table weight: implicit elements, as the codec has no byte code for it
            if (unisort_TableWeight(h, U(s), U(s) + 1, &units) == 0) continue;
            uint32_t e = FirstElement(h, s);
            ++checked;
            // The full element must be the code in the upper half with zeros below: code 0x889F
            // means 0x889F0000.
            if (e == (code << 16)) continue;
            // a character with two byte codes (cp932's NEC and IBM rows) may use the other one
            uint32_t ours = e >> 16;
            char bytes[2] = {char(ours >> 8), char(ours)};
            UChar back[4];
            status = U_ZERO_ERROR;
            // For a one-byte code the first element of bytes is 0 and would convert to a character
            // of its own, so the conversion starts at the second. The table's code is accepted if
            // it leads back to the same character.
            int32_t n = ucnv_toUChars(cnv, back, 4, ours < 0x100 ? bytes + 1 : bytes,
                                      ours < 0x100 ? 1 : 2, &status);
            if (U_FAILURE(status) || n != 1 || back[0] != u) ++differ;
        }
        ucnv_close(cnv);
        // Guards against a pass in which the skips above left almost nothing to compare.
        EXPECT_GT(checked, 6000) << c.converter;
        // the codecs and ICU disagree on a few vendor mappings (tilde, yen, dashes)
        EXPECT_LT(differ, checked / 100) << c.converter << " " << differ << "/" << checked;
        unisort_HandleFree(h);
    }
}
#endif

}  // namespace
