// Fuzzes message composition against a reference written from the format rules: placeholders %1..%9
// in any script's digits, %%, %0, a trailing %, too few arguments, and output buffers of every size.
#include <cstring>
#include <memory>

#include "fuzz_common.h"

namespace {

// The composed text as the rules give it, split into the pieces that are written whole.
std::vector<std::u16string> Pieces(const std::u16string& format, const std::vector<std::u16string>& args) {
    // Pieces are kept apart because the caller fits them one at a time: an argument is written
    // whole or not at all.
    std::vector<std::u16string> out;
    for (size_t i = 0; i < format.size(); ++i) {
        const char16_t c = format[i];
        // A % in the last position has no partner and is copied like an ordinary character.
        if (c != u'%' || i + 1 == format.size()) {
            out.push_back(std::u16string(1, c));
            continue;
        }
        const char16_t d = format[i + 1];
        ++i;
        if (d == u'%') {
            out.push_back(u"%");
        } else if (unictype_IsDecimalDigit(unichar(d)) && unictfrm_ToIntValue(unichar(d)) >= 1 &&
                   unictfrm_ToIntValue(unichar(d)) <= 9) {
            const size_t k = size_t(unictfrm_ToIntValue(unichar(d)));
            // A number past the arguments adds an empty piece: %3 with two arguments leaves
            // nothing in the text.
            out.push_back(k <= args.size() ? args[k - 1] : u"");
        } else {
            // Other pairs, such as %0 or %a, stay as one piece of two units, so a short buffer
            // never holds just the %.
            out.push_back(std::u16string(1, u'%') + d);
        }
    }
    return out;
}

std::u16string Text(FuzzedDataProvider& in, size_t max) {
    std::u16string s;
    const size_t n = in.ConsumeIntegralInRange<size_t>(0, max);
    static const char16_t pool[] = {u'%', u'1', u'2', u'9', u'0', u'%', 0x0662, 0x0966, 0xFF13, u'a', u'%', 0x06F5};
    for (size_t i = 0; i < n && in.remaining_bytes(); ++i) {
        char16_t c = char16_t(in.ConsumeIntegral<uint16_t>());
        // This also replaces 0, which would end the text early when it is passed on as a
        // terminated string.
        if (c < 0x4000) c = pool[c % 12];
        s.push_back(c ? c : u'z');
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    I18nArgs list;
    FUZZ_CHECK(i18nargs_init(&list) == 1);
    std::vector<std::u16string> args;
    const size_t count = in.ConsumeIntegralInRange<size_t>(0, 10);
    // Sized once and never grown, so the pointers handed to the list stay valid until the run
    // ends. Growing it could move the strings.
    std::vector<std::u16string> store(count);
    for (size_t i = 0; i < count; ++i) {
        store[i] = Text(in, 6);
        const int32_t pos = i18nargs_add_arg(&list, fuzz::U(store[i]));
        // Positions run from 1 to 9. The tenth argument must be refused with 0 and is left out of
        // the reference.
        FUZZ_CHECK(pos == (i < 9 ? int32_t(i + 1) : 0));
        if (pos) args.push_back(store[i]);
    }
    if (!args.empty() && in.ConsumeBool()) {
        const int32_t p = in.ConsumeIntegralInRange<int32_t>(1, int32_t(args.size()));
        FUZZ_CHECK(i18nargs_delete_arg(&list, p) == p);
        // Later arguments move down by one: after deleting 2 of 3, the old third answers to %2.
        args.erase(args.begin() + (p - 1));
    }
    FUZZ_CHECK(i18nargs_arg_count(&list) == int32_t(args.size()));
    const std::u16string format = Text(in, 40);
    const std::vector<std::u16string> pieces = Pieces(format, args);
    std::u16string expected;
    for (const auto& p : pieces) expected += p;

    // Negative sizes wrap to huge unsigned values, which the limit of 4096 catches. Real sizes
    // stay far below it: 40 format units hold at most 20 placeholders of 6 units each, so the
    // largest draw is 129.
    const uint32_t outLen = uint32_t(fuzz::DestSize(in, int32_t(expected.size() + 1)));
    if (outLen == 0 || outLen > 4096) {
        unichar one[1];
        FUZZ_CHECK(i18nstrb_Compose(one, 0, fuzz::U(format), &list) == ORV_E_BAD_ARGUMENT);
        return 0;
    }
    std::unique_ptr<unichar[]> out(new unichar[outLen]);
    const int32_t r = i18nstrb_Compose(out.get(), outLen, fuzz::U(format), &list);
    // The reference: whole pieces while they fit in outLen - 1 units.
    std::u16string fitted;
    bool complete = true;
    for (const auto& p : pieces) {
        // The first piece that does not fit ends the text, even if a later one would. With outLen
        // 5, "ab" fits, "cde" would make 5 units where 4 are allowed, and a following "f" is not
        // tried.
        if (fitted.size() + p.size() > outLen - 1) {
            complete = false;
            break;
        }
        fitted += p;
    }
    FUZZ_CHECK(r == (complete ? ORV_OK : ORV_E_VALUE_TOO_LONG_FOR_BUFFER));
    // Reads out up to its first zero, so the buffer must be terminated even when the text was cut.
    FUZZ_CHECK(std::u16string(reinterpret_cast<const char16_t*>(out.get())) == fitted);
    return 0;
}
