// Regression tests built from fuzz reproducers: each case once broke a contract that a harness
// checks (see fuzz/); the inputs are the reduced reproducers.
#include <memory>

#include "fixtures.h"

namespace {

using orvtest::U;

int Sign(int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// A reordering vowel with a mark folded into it, then a consonant that it reorders with, after a
// common prefix: comparison must see the reordering exactly as the sort key does.
TEST(Regression, CommonPrefixEndingInsideReorderedStep) {
    struct Case {
        int32_t collation;
        std::u16string a, b;
        int32_t expected;
    };
    const Case cases[] = {
        // Lao vowel U+0EC0 with U+0301, then 'g' / the consonant U+0E81 that it follows in speech
        {0, u"\u0EC0\u0301g", u"\u0EC0\u0301\u0E81", 1},
        {514, u"\u0EC0\u0EC0\u0301g", u"\u0EC0\u0EC0\u0301\u0E81\u00C6", 1},
        {257, u"x\u0EC0\u0301\u0300g", u"x\u0EC0\u0301\u0300\u0E81", 1},
        // Thai vowel U+0E40 and the consonant U+0E01
        {0, u"\u0E40\u0301a", u"\u0E40\u0301\u0E01", 1},
    };
    hard::UseDataTree();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.collation);
        I18nRequest req;
        i18nuni_RequestSetDefaults(&req);
        UnisortHandle* h = nullptr;
        ASSERT_EQ(ORV_OK, unisort_HandleGetById(c.collation, &req, nullptr, nullptr, &h));
        std::vector<uint32_t> ka(64), kb(64);
        int32_t la = 0, lb = 0;
        ASSERT_EQ(ORV_OK, unisort_SortkeyConstruct(h, U(c.a), ka.data(), 64, &la));
        ASSERT_EQ(ORV_OK, unisort_SortkeyConstruct(h, U(c.b), kb.data(), 64, &lb));
        const int32_t byKey = unisort_SortkeyCompare(h, ka.data(), la, kb.data(), lb);
        EXPECT_EQ(c.expected, Sign(byKey));
        EXPECT_EQ(c.expected, unisort_DataCompare(h, U(c.a), int32_t(c.a.size()), U(c.b), int32_t(c.b.size())));
        EXPECT_EQ(c.expected, unisort_StringCompare(h, U(c.a), U(c.b)));
        EXPECT_EQ(-c.expected, unisort_StringCompare(h, U(c.b), U(c.a)));
        EXPECT_EQ(ORV_OK, unisort_HandleFree(h));
    }
    EXPECT_EQ(ORV_OK, unisort_SrtCacheClear());
}

// A Hangul syllable decomposed into exactly sized destinations: never a unit past dstSize.
TEST(Regression, HangulDecompositionIntoSmallDestination) {
    const std::u16string src = u"\uC22B\uFF23";  // L V T, then a letter without decomposition
    for (int32_t form : {UNICTFRM_NFD, UNICTFRM_NFKD, UNICTFRM_NFC}) {
        for (int32_t size = 1; size <= 6; ++size) {
            SCOPED_TRACE(testing::Message() << "form " << form << " size " << size);
            std::unique_ptr<unichar[]> dst(new unichar[size_t(size)]);
            int32_t len = -1;
            const unichar* stop = nullptr;
            const int32_t r = unictfrm_Normalize(dst.get(), size, U(src), &len, &stop, form);
            ASSERT_GE(len, 0);
            ASSERT_LE(len, size);
            const int32_t full = form == UNICTFRM_NFC ? 2 : 4;
            EXPECT_EQ(size > full ? ORV_OK : ORV_E_BUFFER_TOO_SMALL, r);
        }
    }
}

}  // namespace
