// Fuzzes comparison, prefix and the three key forms under every built-in collation, with random
// properties of the text and random key capacities; checks the orderings against each other.
#include <memory>

#include "fuzz_common.h"

namespace {

// String comparisons are held to -1, 0 or 1 below, but key comparisons are not, so a key result
// such as 7 is reduced to 1 before the two are matched.
int Sign(int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

std::vector<unichar> Text(FuzzedDataProvider& in) {
    std::vector<unichar> v = fuzz::Units(in, 40);
    // Letters, accents (French ones and others), ignorables, contraction starters, expanding
    // letters, Thai/Lao vowels, Hangul and ideographs, often.
    static const unichar pool[] = {
        'a',    'A',    'c',    'C',    'h',    'h',    'l',    'L',    's',    'z',    'y',
        '-',    '_',    ' ',    0x00E1, 0x00C6, 0x00E6, 0x00F8, 0x0301, 0x0300, 0x0E40, 0x0E01,
        0x0EC0, 0x0E81, 0xAC00, 0x1100, 0xD800, 0xDC00, 0x00AD, 0x200B, 'd',    'g',    'e',
        'E',    0x00E9, 0x00EB, 0x00EA, 0x011B, 0x0302, 0x0308, 0x030C, 0x0327, 0x0303, 0x0307,
        0x0306, 0x00DF, 0x0153, 0xFB01, 0xAC01, 0x1161, 0x11A8, 0x4E00, 0x3400, 0x0E38, 0x0E39,
        0x0962, 0x0963, 0x0301, 0x0308, 0x030C, 'e',    'e',    0x0327, 0x00E8};
    // The mask u & 63 below indexes the whole pool without a range check, so the pool must keep
    // exactly 64 entries. Entries listed twice are drawn twice as often.
    static_assert(sizeof pool / sizeof pool[0] == 64);
    for (unichar& u : v)
        if ((u & 0xC000) == 0xC000) u = pool[u & 63];
    v.back() = 0;
    return v;
}

// The element key of s, or an empty key with false when the capacity was too small.
bool Key(const UnisortHandle* h, const std::vector<unichar>& s, int32_t capacity, std::vector<uint32_t>& key) {
    key.assign(size_t(capacity > 0 ? capacity : 0), 0);
    int32_t length = -1;
    const int32_t r = unisort_SortkeyConstruct(h, s.data(), key.data(), capacity, &length);
    FUZZ_CHECK(r == ORV_OK || r == ORV_E_SORTKEY_TOO_SMALL);
    // This must hold on failure as well: it means the resize below can only trim the key, never
    // pad it with zeros that the library did not write.
    FUZZ_CHECK(length >= 0 && length <= capacity);
    key.resize(size_t(length));
    return r == ORV_OK;
}

// An element equal to 3 in either key exempts the pair from the check that keys order as the
// strings do.
bool HasSeparator(const std::vector<uint32_t>& key) {
    for (uint32_t e : key)
        if (e == 3) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // libFuzzer calls this once before the first input, so the root is set before any handle is
    // asked for.
    fuzz::UseDataTree();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const std::vector<int32_t>& ids = fuzz::CollationIds();
    const int32_t id = ids[in.ConsumeIntegralInRange<size_t>(0, ids.size() - 1)];
    I18nRequest req;
    i18nuni_RequestSetDefaults(&req);
    // Starts as a non-null dummy so that the check below proves a failed call really stored null.
    // The dummy is never used as a handle.
    UnisortHandle* h = reinterpret_cast<UnisortHandle*>(1);
    const int32_t got = unisort_HandleGetById(id, &req, nullptr, nullptr, &h);
    // Some identifiers in the list are unknown, so failure is an accepted outcome. There is no
    // handle to free on this path.
    if (got != ORV_OK) {
        FUZZ_CHECK(h == nullptr);
        return 0;
    }
    std::vector<unichar> a = Text(in), b = Text(in), c = Text(in);
    const int32_t la = int32_t(a.size() - 1), lb = int32_t(b.size() - 1), lc = int32_t(c.size() - 1);

    const int32_t ab = unisort_DataCompare(h, a.data(), la, b.data(), lb);
    const int32_t ba = unisort_DataCompare(h, b.data(), lb, a.data(), la);
    FUZZ_CHECK(ab >= -1 && ab <= 1);
    FUZZ_CHECK(ab == -ba);
    // Both forms see the same text because Units and the pool leave no zero inside a string that
    // could end it early.
    FUZZ_CHECK(unisort_StringCompare(h, a.data(), b.data()) == ab);
    FUZZ_CHECK(unisort_DataCompare(h, a.data(), la, a.data(), la) == 0);
    // An order: a <= b and b <= c give a <= c, strictly when either is strict.
    const int32_t bc = unisort_DataCompare(h, b.data(), lb, c.data(), lc);
    const int32_t ac = unisort_DataCompare(h, a.data(), la, c.data(), lc);
    if (ab <= 0 && bc <= 0) FUZZ_CHECK(ac <= 0 && (ac < 0 || (ab == 0 && bc == 0)));
    // If ab and bc are both 0, this line and the one above both apply: one asks for ac <= 0, the
    // other for ac >= 0, so ac must be 0. With ab = 1 and bc = 0, ac must be above 0.
    if (ab >= 0 && bc >= 0) FUZZ_CHECK(ac >= 0 && (ac > 0 || (ab == 0 && bc == 0)));

    // The cut may fall anywhere, even between a letter and its accent. The result is only held to
    // 0 or 1, not to a match.
    const int32_t cut = in.ConsumeIntegralInRange<int32_t>(0, la);
    const int32_t p = unisort_DataPrefix(h, a.data(), la, a.data(), cut);
    FUZZ_CHECK(p == 0 || p == 1);
    const int32_t q = unisort_DataPrefix(h, a.data(), la, b.data(), lb);
    FUZZ_CHECK(q == 0 || q == 1);

    int32_t sizeA = -1, sizeB = -1;
    FUZZ_CHECK(unisort_SortkeySize(h, a.data(), &sizeA) == ORV_OK && sizeA >= 0);
    FUZZ_CHECK(unisort_SortkeySize(h, b.data(), &sizeB) == ORV_OK && sizeB >= 0);
    std::vector<uint32_t> ka, kb;
    // Uses either the reported size exactly or a capacity from 0 to two above it, so that keys cut
    // short occur too.
    const int32_t capA = in.ConsumeBool() ? sizeA : in.ConsumeIntegralInRange<int32_t>(0, sizeA + 2);
    const bool fullA = Key(h, a, capA, ka);
    FUZZ_CHECK(fullA == (capA >= int32_t(ka.size())) || !fullA);
    // The reported size must always be enough, though the finished key may be shorter. The key of
    // b relies on this and is always built in full.
    if (capA >= sizeA) FUZZ_CHECK(fullA);
    const bool fullB = Key(h, b, sizeB, kb);
    FUZZ_CHECK(fullB);
    if (fullA) {
        // The sum wraps modulo 2^32, and the hash must wrap the same way. This needs the full key,
        // as a truncated one would leave elements out.
        uint32_t sum = 0;
        for (uint32_t e : ka) sum += e;
        FUZZ_CHECK(unisort_HashkeyConstruct(h, a.data(), la) == sum);
        const int32_t kab = unisort_SortkeyCompare(h, ka.data(), int32_t(ka.size()), kb.data(), int32_t(kb.size()));
        FUZZ_CHECK(kab == -unisort_SortkeyCompare(h, kb.data(), int32_t(kb.size()), ka.data(), int32_t(ka.size())));
        // Without ignored characters, keys order exactly as the strings do.
        if (!HasSeparator(ka) && !HasSeparator(kb)) FUZZ_CHECK(Sign(kab) == ab);
    }
    // Only exercises the call, as its result is not checked. It also runs on a truncated key, and
    // 0 stands in when b has no elements.
    if (!ka.empty()) unisort_SortkeyElmtCompare(h, ka[0], kb.empty() ? 0 : kb[0]);

    // The capacity counts 16-bit units and may be 0: with sizeA 5 it goes up to 28.
    const int32_t gcap = in.ConsumeIntegralInRange<int32_t>(0, 4 * (sizeA + 2));
    std::unique_ptr<uint16_t[]> group(new uint16_t[gcap > 0 ? gcap : 0]);
    int32_t glen = -1;
    const int32_t g = unisort_GroupSortkeyConstruct(h, a.data(), group.get(), gcap, &glen);
    FUZZ_CHECK(g == ORV_OK || g == ORV_E_SORTKEY_TOO_SMALL);
    if (g == ORV_OK) FUZZ_CHECK(glen >= 0 && glen <= gcap);

    CollationProps props;
    FUZZ_CHECK(unisort_GetCollationProps(h, &props) == ORV_OK);
    // Each run that obtained a handle ends here, since a failed check aborts, so handles do not
    // pile up over many inputs.
    FUZZ_CHECK(unisort_HandleFree(h) == ORV_OK);
    return 0;
}
