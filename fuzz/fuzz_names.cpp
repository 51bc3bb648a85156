// Fuzzes the name look-ups: character set names to identifiers and back with every destination
// size, and language names and identifiers both ways; a name given back looks up to its identifier.
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_common.h"

// The first number drawn picks one of three independent checks, and the rest of the input feeds
// that one alone. There is no list of expected names; each answer is judged by sending it back
// through the opposite look-up.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int32_t which = in.ConsumeIntegralInRange<int32_t>(0, 2);
    if (which == 0) {
        const std::string name = in.ConsumeRandomLengthString(48);
        int32_t id = -7, cls = -7;
        const int32_t r = unicset_GetIdFromName(name.c_str(), &id, &cls);
        FUZZ_CHECK(r == ORV_OK || r == ORV_E_CONV_NO_CONVERTER);
        if (r != ORV_OK) return 0;
        // The range takes in -1 and 0, which get an empty array, so nothing may be stored for
        // them.
        const int32_t dstSize = in.ConsumeIntegralInRange<int32_t>(-1, 48);
        std::unique_ptr<char[]> dst(new char[dstSize > 0 ? dstSize : 0]);
        const int32_t n = unicset_GetNameFromId(id, dst.get(), dstSize);
        FUZZ_CHECK(n == ORV_OK || n == ORV_E_CONV_TOO_SMALL || n == ORV_E_CONV_NO_CONVERTER);
        if (n == ORV_OK) {
            // The terminator must lie within dstSize before dst can be passed on as a string.
            FUZZ_CHECK(std::memchr(dst.get(), 0, size_t(dstSize)) != nullptr);
            int32_t back = -7, backCls = -7;
            // Only the identifier has to survive the trip; the name given back may be spelled
            // differently from the one looked up.
            FUZZ_CHECK(unicset_GetIdFromName(dst.get(), &back, &backCls) == ORV_OK && back == id);
        }
    } else if (which == 1) {
        // The remainder keeps its sign, so identifiers run from -2047 to 2047; -2049 becomes -1.
        const int32_t id = in.ConsumeIntegral<int32_t>() % 2048;
        const char* iso = unilang_GetISONameFromLangID(id);
        const char* own = unilang_GetOrvaneNameFromLangID(id);
        FUZZ_CHECK(iso != nullptr && own != nullptr);
        // An empty string is accepted as an answer and is not looked up again.
        if (*iso) FUZZ_CHECK(unilang_GetLangIdFromISO(iso) != 0);
        if (*own) FUZZ_CHECK(unilang_GetLangIdFromOrvane(own) != 0);
    } else {
        const std::string name = in.ConsumeRandomLengthString(32);
        const int32_t a = unilang_GetLangIdFromISO(name.c_str());
        const int32_t b = unilang_GetLangIdFromOrvane(name.c_str());
        if (a) FUZZ_CHECK(std::strcmp(unilang_GetISONameFromLangID(a), name.c_str()) == 0);
        if (b) FUZZ_CHECK(std::strcmp(unilang_GetOrvaneNameFromLangID(b), name.c_str()) == 0);
    }
    return 0;
}
