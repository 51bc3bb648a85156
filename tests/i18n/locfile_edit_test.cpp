// Editing localization files: limits, argument checks, blocks and slot reuse, sections and their
// numbers, replaced and deleted keys, and failures that must change nothing.
#include <gtest/gtest.h>

#include <functional>

#include "i18n/locfile.h"
#include "lcu_fixture.h"

using namespace lcu;
using orvtest::U;

namespace {

class LocEdit : public LcuTest {
protected:
    // A handle on a new empty file, attached for update.
    I18nuniHandle* Fresh(const std::string& name) {
        I18nuniHandle* h = Get(name);
        EXPECT_EQ(ORV_OK, i18nuni_FileCreate(h, 1, "tester"));
        return h;
    }
    static const orv::LocHeader& Header(I18nuniHandle* h) { return orv::ImageOf(h)->header; }
};

TEST_F(LocEdit, LengthLimits) {
    I18nuniHandle* h = Fresh("l");
    const std::u16string k512(512, u'k'), k513(513, u'k'), v8192(8192, u'v'), v8193(8193, u'v');
    const std::u16string s512(512, u's'), s513(513, u's');
    EXPECT_EQ(ORV_OK, i18nuni_AddKey(h, U(k512), U(u"v")));
    EXPECT_EQ(ORV_E_BAD_KEY_NAME, i18nuni_AddKey(h, U(k513), U(u"v")));
    EXPECT_EQ(ORV_OK, i18nuni_AddKey(h, U(u"big"), U(v8192)));
    EXPECT_EQ(ORV_E_BAD_VALUE, i18nuni_AddKey(h, U(u"bigger"), U(v8193)));
    EXPECT_EQ(ORV_E_BAD_VALUE, i18nuni_UpdateKey(h, U(u"big"), U(v8193)));
    EXPECT_EQ(v8192, Value(h, u"big"));  // the failed update kept the old key
    EXPECT_EQ(ORV_OK, i18nuni_AddSection(h, U(s512)));
    EXPECT_EQ(ORV_E_BAD_SECTION_NAME, i18nuni_AddSection(h, U(s513)));
    EXPECT_EQ(ORV_E_BAD_SECTION_NAME, i18nuni_AddKeyBySection(h, U(s513), U(u"k"), U(u"v")));
    EXPECT_EQ(ORV_E_BAD_SECTION_NAME, i18nuni_UpdateSection(h, U(s512), U(s513)));
    EXPECT_EQ(2, Header(h).keyCount);
    EXPECT_EQ(ORV_OK, i18nuni_FileClose(h));
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 0));
    EXPECT_EQ(u"v", Value(h, k512));
    EXPECT_EQ(v8192, Value(h, u"big"));
    EXPECT_EQ((std::vector<std::u16string>{k512, u"big"}), Keys(h));
    i18nuni_HandleFree(h);
}

// The order of the checks: handle, open, section name, key name, writable, value.
TEST_F(LocEdit, ArgumentChecksInOrder) {
    orvtest::WriteFileBytes(Path("ro"), Build(Layout{{{0, u"k", u"v"}}, {{1, u"S"}}}));
    I18nuniHandle* closed = Get("ro");
    I18nuniHandle* ro = Get("ro");
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(ro, 0));
    const unichar* k = L(u"k");
    const unichar* s = L(u"S");
    const unichar* v = L(u"v");
    using Op = std::function<int32_t(I18nuniHandle*, const unichar*, const unichar*, const unichar*)>;
    struct Case {
        const char* name;
        Op op;
        bool section, key, value;
    } ops[] = {
        {"AddKey", [](auto h, auto, auto k, auto v) { return i18nuni_AddKey(h, k, v); }, false, true, true},
        {"AddKeyNum", [](auto h, auto, auto, auto v) { return i18nuni_AddKeyNum(h, 1, v); }, false, false, true},
        {"UpdateKey", [](auto h, auto, auto k, auto v) { return i18nuni_UpdateKey(h, k, v); }, false, true, true},
        {"UpdateKeyNum", [](auto h, auto, auto, auto v) { return i18nuni_UpdateKeyNum(h, 1, v); }, false, false, true},
        {"DeleteKey", [](auto h, auto, auto k, auto) { return i18nuni_DeleteKey(h, k); }, false, true, false},
        {"DeleteKeyNum", [](auto h, auto, auto, auto) { return i18nuni_DeleteKeyNum(h, 1); }, false, false, false},
        {"AddSection", [](auto h, auto s, auto, auto) { return i18nuni_AddSection(h, s); }, true, false, false},
        {"UpdateSection", [](auto h, auto s, auto, auto v) { return i18nuni_UpdateSection(h, s, v); }, true, false, true},
        {"DeleteSection", [](auto h, auto s, auto, auto) { return i18nuni_DeleteSection(h, s); }, true, false, false},
        {"AddKeyBySection", [](auto h, auto s, auto k, auto v) { return i18nuni_AddKeyBySection(h, s, k, v); }, true, true, true},
        {"UpdateKeyBySection", [](auto h, auto s, auto k, auto v) { return i18nuni_UpdateKeyBySection(h, s, k, v); }, true, true, true},
        {"DeleteKeyBySection", [](auto h, auto s, auto k, auto) { return i18nuni_DeleteKeyBySection(h, s, k); }, true, true, false},
    };
    for (const Case& c : ops) {
        EXPECT_EQ(ORV_E_NULL_HANDLE, c.op(nullptr, nullptr, nullptr, nullptr)) << c.name;
        EXPECT_EQ(ORV_E_NOT_OPEN, c.op(closed, nullptr, nullptr, nullptr)) << c.name;
        if (c.section) EXPECT_EQ(ORV_E_BAD_SECTION_NAME, c.op(ro, nullptr, nullptr, nullptr)) << c.name;
        if (c.key) EXPECT_EQ(ORV_E_BAD_KEY_NAME, c.op(ro, s, nullptr, nullptr)) << c.name;
        EXPECT_EQ(ORV_E_READ_ONLY, c.op(ro, s, k, nullptr)) << c.name;
        EXPECT_EQ(ORV_E_READ_ONLY, c.op(ro, s, k, v)) << c.name;
    }
    EXPECT_EQ(ORV_OK, i18nuni_FileClose(ro));
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(ro, 1));
    for (const Case& c : ops)
        if (c.value) EXPECT_EQ(ORV_E_BAD_VALUE, c.op(ro, s, k, nullptr)) << c.name;
    EXPECT_EQ(u"v", Value(ro, u"k"));  // nothing above changed the image
    EXPECT_EQ(0, ro->entry->modified);
    i18nuni_HandleFree(ro);
    i18nuni_HandleFree(closed);
}

TEST_F(LocEdit, SixtyFifthKeyMakesASecondBlock) {
    I18nuniHandle* h = Fresh("b");
    for (uint32_t n = 0; n < 64; ++n) ASSERT_EQ(ORV_OK, i18nuni_AddKeyNum(h, n, U(u"v")));
    ASSERT_EQ(ORV_OK, i18nuni_AddSection(h, U(u"S")));
    const orv::LocHeader before = Header(h);
    EXPECT_EQ(1, before.blockCount);
    EXPECT_EQ(ORV_OK, i18nuni_AddKeyNum(h, 64, U(u"v")));
    const orv::LocHeader& after = Header(h);
    EXPECT_EQ(2, after.blockCount);
    EXPECT_EQ(before.blocksEnd + 768, after.blocksEnd);
    EXPECT_EQ(before.sectionsEnd + 768, after.sectionsEnd);
    EXPECT_EQ(before.stringsLast + 768 + 22, after.stringsLast);  // block and an 8 + 1 unit record
    // A slot freed in the first block is taken before the free slots of the second.
    ASSERT_EQ(ORV_OK, i18nuni_DeleteKeyNum(h, 3));
    ASSERT_EQ(ORV_OK, i18nuni_AddKey(h, U(u"again"), U(u"v")));
    ASSERT_EQ(ORV_OK, i18nuni_AddKey(h, U(u"then"), U(u"v")));
    const std::vector<std::u16string> keys = Keys(h);
    ASSERT_EQ(66u, keys.size());
    EXPECT_EQ(u"again", keys[3]);
    EXPECT_EQ(u"00000040", keys[64]);
    EXPECT_EQ(u"then", keys[65]);
    EXPECT_EQ(ORV_OK, i18nuni_FileClose(h));
    const Bytes file = orvtest::ReadFileBytes(Path("b"));
    EXPECT_EQ(2, Get16(file, 98));
    EXPECT_EQ(66, Get16(file, 96));
    EXPECT_EQ(1536u, Get32(file, 100));
    EXPECT_EQ(1536u + 2 + 2 + 2 + 2, Get32(file, 104));  // one section "S"
    EXPECT_EQ(file.size() - 128 - 1, Get32(file, 108));
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 0));
    EXPECT_EQ(keys, Keys(h));
    i18nuni_HandleFree(h);
}

TEST_F(LocEdit, DeletedSlotIsReusedFirst) {
    I18nuniHandle* h = Fresh("r");
    for (const char16_t* k : {u"k1", u"k2", u"k3"}) ASSERT_EQ(ORV_OK, i18nuni_AddKey(h, U(k), U(u"v")));
    ASSERT_EQ(ORV_OK, i18nuni_DeleteKey(h, U(u"k2")));
    EXPECT_EQ(ORV_E_NO_SUCH_KEY, i18nuni_DeleteKey(h, U(u"k2")));
    ASSERT_EQ(ORV_OK, i18nuni_AddKey(h, U(u"k4"), U(u"v4")));
    EXPECT_EQ((std::vector<std::u16string>{u"k1", u"k4", u"k3"}), Keys(h));
    EXPECT_EQ(3, Header(h).keyCount);
    // The record of the deleted key stays in the string area: 3 records of 10 bytes, 1 of 12.
    EXPECT_EQ(Header(h).sectionsEnd + 3 * 10 + 12 - 1, Header(h).stringsLast);
    EXPECT_EQ(ORV_OK, i18nuni_FileClose(h));
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 0));
    EXPECT_EQ((std::vector<std::u16string>{u"k1", u"k4", u"k3"}), Keys(h));
    EXPECT_EQ(u"<none>", Value(h, u"k2"));
    i18nuni_HandleFree(h);
}

TEST_F(LocEdit, KeysAndSections) {
    I18nuniHandle* h = Fresh("s");
    ASSERT_EQ(ORV_OK, i18nuni_AddSection(h, U(u"B")));
    ASSERT_EQ(ORV_OK, i18nuni_AddSection(h, U(u"A")));
    EXPECT_EQ(ORV_E_SECTION_EXISTS, i18nuni_AddSection(h, U(u"A")));
    ASSERT_EQ(ORV_OK, i18nuni_AddKeyBySection(h, U(u"B"), U(u"k"), U(u"in B")));
    ASSERT_EQ(ORV_OK, i18nuni_AddKeyBySection(h, U(u"C"), U(u"k"), U(u"in C")));  // makes C (3)
    EXPECT_EQ(ORV_E_KEY_EXISTS, i18nuni_AddKeyBySection(h, U(u"C"), U(u"k"), U(u"again")));
    EXPECT_EQ(ORV_E_KEY_EXISTS, i18nuni_AddKey(h, U(u"k"), U(u"top")));  // exists in a section
    ASSERT_EQ(ORV_OK, i18nuni_AddKey(h, U(u"top"), U(u"t")));
    ASSERT_EQ(ORV_OK, i18nuni_AddKeyBySection(h, U(u"A"), U(u"top"), U(u"in A")));
    EXPECT_EQ(ORV_E_NO_SUCH_SECTION, i18nuni_UpdateKeyBySection(h, U(u"Z"), U(u"k"), U(u"x")));
    EXPECT_EQ(ORV_E_NO_SUCH_KEY, i18nuni_UpdateKeyBySection(h, U(u"A"), U(u"k"), U(u"x")));
    EXPECT_EQ(ORV_E_NO_SUCH_KEY, i18nuni_UpdateKey(h, U(u"none"), U(u"x")));
    ASSERT_EQ(ORV_OK, i18nuni_UpdateKeyBySection(h, U(u"C"), U(u"k"), U(u"new C")));
    EXPECT_EQ(u"new C", ValueIn(h, u"C", u"k"));
    EXPECT_EQ(u"in B", ValueIn(h, u"B", u"k"));
    // UpdateKey takes the key out of its section.
    ASSERT_EQ(ORV_OK, i18nuni_UpdateKey(h, U(u"k"), U(u"no section")));
    EXPECT_EQ(u"<none>", ValueIn(h, u"B", u"k"));
    EXPECT_EQ(u"new C", ValueIn(h, u"C", u"k"));
    EXPECT_EQ(u"no section", Value(h, u"k"));
    // Renaming keeps the number, and so the keys; the list is kept in name order.
    ASSERT_EQ(ORV_OK, i18nuni_UpdateSection(h, U(u"C"), U(u"0C")));
    EXPECT_EQ(ORV_E_NO_SUCH_SECTION, i18nuni_UpdateSection(h, U(u"C"), U(u"D")));
    EXPECT_EQ(u"new C", ValueIn(h, u"0C", u"k"));
    EXPECT_EQ(ORV_E_NO_SUCH_KEY, i18nuni_DeleteKeyBySection(h, U(u"0C"), U(u"top")));
    EXPECT_EQ(ORV_E_NO_SUCH_SECTION, i18nuni_DeleteKeyBySection(h, U(u"Q"), U(u"top")));
    ASSERT_EQ(ORV_OK, i18nuni_DeleteKeyBySection(h, U(u"A"), U(u"top")));
    EXPECT_EQ(u"t", Value(h, u"top"));
    ASSERT_EQ(ORV_OK, i18nuni_AddKeyBySection(h, U(u"A"), U(u"a1"), U(u"1")));
    ASSERT_EQ(ORV_OK, i18nuni_AddKeyBySection(h, U(u"A"), U(u"a2"), U(u"2")));
    const uint16_t keysBefore = Header(h).keyCount;
    // Deleting a section releases its keys; its number is not given out again.
    ASSERT_EQ(ORV_OK, i18nuni_DeleteSection(h, U(u"A")));
    EXPECT_EQ(ORV_E_NO_SUCH_SECTION, i18nuni_DeleteSection(h, U(u"A")));
    EXPECT_EQ(keysBefore - 2, Header(h).keyCount);
    EXPECT_EQ(u"<none>", Value(h, u"a1"));
    ASSERT_EQ(ORV_OK, i18nuni_AddSection(h, U(u"E")));
    ASSERT_EQ(ORV_OK, i18nuni_FileClose(h));

    // Section table: 0C (3), B (1), E (4), in name order.
    const Bytes file = orvtest::ReadFileBytes(Path("s"));
    const uint32_t at = 128 + Get32(file, 100);
    const Bytes expected = {0, 3, 0, 2, 0, '0', 0, 'C', 0, 0, 0, 1, 0, 1, 0, 'B', 0, 0,
                            0, 4, 0, 1, 0, 'E', 0, 0};
    EXPECT_EQ(Get32(file, 104) - Get32(file, 100), expected.size());
    // A header read wrongly must fail here, not send the slice below past the file's end.
    ASSERT_LE(uint64_t(at) + expected.size(), file.size());
    EXPECT_EQ(expected, Bytes(file.begin() + at, file.begin() + at + expected.size()));
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 0));
    EXPECT_EQ(u"new C", ValueIn(h, u"0C", u"k"));
    EXPECT_EQ(u"no section", Value(h, u"k"));
    EXPECT_EQ((std::vector<std::u16string>{u"k"}), Keys(h, u"0C"));
    i18nuni_HandleFree(h);
}

TEST_F(LocEdit, SectionNumbersFollowAdditionOrder) {
    I18nuniHandle* h = Fresh("n");
    ASSERT_EQ(ORV_OK, i18nuni_AddSection(h, U(u"B")));
    ASSERT_EQ(ORV_OK, i18nuni_AddSection(h, U(u"A")));
    ASSERT_EQ(ORV_OK, i18nuni_AddKeyBySection(h, U(u"A"), U(u"k"), U(u"v")));
    const orv::SectionNode* first = orv::ImageOf(h)->sections;
    ASSERT_TRUE(first && first->next);
    EXPECT_EQ(u"A", orvtest::FromUnits(first->name));
    EXPECT_EQ(2, first->number);
    EXPECT_EQ(u"B", orvtest::FromUnits(first->next->name));
    EXPECT_EQ(1, first->next->number);
    KeyIterRecord rec{};
    unichar key[4], value[4];
    rec.keyBuf = key;
    rec.valueBuf = value;
    rec.keyBufLen = rec.valueBufLen = 4;
    ASSERT_EQ(ORV_OK, i18nuni_GetFirstKey(h, &rec));
    EXPECT_EQ(2, h->iterEntry->section);
    i18nuni_HandleFree(h);
}

// Out of memory in the middle of an edit changes nothing that a caller can see.
TEST_F(LocEdit, AllocationFailuresChangeNothing) {
    I18nuniHandle* h = Fresh("o");
    ASSERT_EQ(ORV_OK, i18nuni_AddKey(h, U(u"old"), U(u"1")));
    // The string area is full after 1024 bytes: the next record needs to grow it.
    const std::u16string big(500, u'x');
    ASSERT_EQ(ORV_OK, i18nuni_AddKey(h, U(u"fill"), U(big)));
    orvtest::FailAllocationAfter(1);
    EXPECT_EQ(ORV_E_NO_MEMORY, i18nuni_UpdateKey(h, U(u"old"), U(big)));
    orvtest::FailAllocationAfter(1);
    EXPECT_EQ(ORV_E_NO_MEMORY, i18nuni_AddSection(h, U(u"S")));
    orvtest::FailAllocationAfter(1);
    EXPECT_EQ(ORV_E_NO_MEMORY, i18nuni_AddKeyBySection(h, U(u"S"), U(u"k"), U(u"v")));
    orvtest::FailAllocationAfter(0);
    EXPECT_EQ(u"1", Value(h, u"old"));
    EXPECT_EQ(2, Header(h).keyCount);
    EXPECT_EQ(nullptr, orv::ImageOf(h)->sections);
    // A full block whose next block cannot be made: no key entry.
    for (uint32_t n = 0; n < 62; ++n) ASSERT_EQ(ORV_OK, i18nuni_AddKeyNum(h, n, U(u"")));
    orvtest::FailAllocationAfter(orv::ImageOf(h)->stringFree < 12 ? 2 : 1);  // the block, not the strings
    EXPECT_EQ(ORV_E_NO_KEY_ENTRY, i18nuni_AddKey(h, U(u"65th"), U(u"")));
    orvtest::FailAllocationAfter(0);
    EXPECT_EQ(64, Header(h).keyCount);
    EXPECT_EQ(1, Header(h).blockCount);
    EXPECT_EQ(ORV_OK, i18nuni_AddKey(h, U(u"65th"), U(u"")));
    EXPECT_EQ(2, Header(h).blockCount);
    i18nuni_HandleFree(h);
}

// A rename to the name of another section would give two sections of one name, told apart by list
// order only, and after a write and reload the name would lead to the other one.
TEST_F(LocEdit, RenamingToAnotherSectionsNameIsRefused) {
    I18nuniHandle* h = Fresh("r");
    ASSERT_EQ(ORV_OK, i18nuni_AddKeyBySection(h, U(u"A"), U(u"k"), U(u"in A")));
    ASSERT_EQ(ORV_OK, i18nuni_AddKeyBySection(h, U(u"B"), U(u"k"), U(u"in B")));
    EXPECT_EQ(ORV_E_SECTION_EXISTS, i18nuni_UpdateSection(h, U(u"B"), U(u"A")));
    EXPECT_EQ(ORV_E_SECTION_EXISTS, i18nuni_UpdateSection(h, U(u"A"), U(u"B")));
    EXPECT_EQ(ORV_OK, i18nuni_UpdateSection(h, U(u"B"), U(u"B")));  // its own name
    EXPECT_EQ(ORV_OK, i18nuni_UpdateSection(h, U(u"B"), U(u"C")));
    ASSERT_EQ(ORV_OK, i18nuni_FileClose(h));
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 0));
    EXPECT_EQ(u"in A", ValueIn(h, u"A", u"k"));
    EXPECT_EQ(u"in B", ValueIn(h, u"C", u"k"));
    EXPECT_EQ(u"<none>", ValueIn(h, u"B", u"k"));
    i18nuni_HandleFree(h);
}

// Sizes near 4 GiB: growth of the string area that would wrap its 32-bit size, and a record that
// would carry the end of the area past the header's 32-bit positions, are refused before any copy.
TEST_F(LocEdit, StringAreaNearFourGibibytesIsNotWrapped) {
    orv::LocFile f{};
    f.strings = static_cast<uint8_t*>(orv::unimem_Alloc(64));
    ASSERT_NE(nullptr, f.strings);
    for (uint32_t size : {UINT32_MAX - 100, UINT32_MAX - 199, UINT32_MAX}) {
        f.stringSize = size;
        EXPECT_EQ(ORV_E_NO_MEMORY, orv::LocFile_GrowStrings(&f, 200)) << size;
        EXPECT_EQ(size, f.stringSize);
        EXPECT_EQ(0u, f.stringFree);
    }
    orv::unimem_Free(f.strings);

    I18nuniHandle* h = Fresh("g");
    ASSERT_EQ(ORV_OK, i18nuni_AddKey(h, U(u"a"), U(u"1")));
    orv::LocHeader& hd = orv::ImageOf(h)->header;
    const orv::LocHeader kept = hd;
    // As if the file held a string area that ends just below 4 GiB with room left in memory.
    hd.stringsLast = UINT32_MAX - 500;
    EXPECT_EQ(ORV_E_NO_MEMORY, i18nuni_AddKey(h, U(u"b"), U(u"2")));
    EXPECT_EQ(UINT32_MAX - 500, hd.stringsLast);
    EXPECT_EQ(1, hd.keyCount);
    hd = kept;
    EXPECT_EQ(ORV_OK, i18nuni_AddKey(h, U(u"b"), U(u"2")));
    i18nuni_HandleFree(h);
}

}  // namespace
