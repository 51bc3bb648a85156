// Fuzzes the conversion table loader: the fuzzed bytes become the table file of a character set
// (every engine family that reads a table, and the generic engines through a caller-named table),
// then the handle converts both ways under the conversion contract, and is freed and the cache
// cleared so that the next input is read afresh.
#include <sys/stat.h>

#include <memory>

#include "fuzz_common.h"

namespace {

struct TableUser {
    int32_t id;
    const char* table;  // the file the identifier's record reads; null: a caller-named table
};

// One identifier per engine that reads a table, and the generic engines.
constexpr TableUser kUsers[] = {
    {6, "sjis"},      {7, "sjis"},     {8, "sjis"},     {9, "euccns"},   {10, "eucgb"},
    {11, "cp932ms"},  {950, "cp950"},  {36, "eucksc"},  {47, "big5hk"},  {48, "gb18030"},
    {49, "cp932ms2"}, {52, "cp936pua"}, {932, "cp932"}, {300, "cp300"},  {4396, "cp300"},
    {834, "cp834"},   {930, "cp300"},  {933, "cp834"},  {935, "cp837"},  {937, "cp835"},
    {437, "cp437"},   {-2, nullptr},   {1252, nullptr},
};

std::string g_tableDir;

bool IsConvStatus(int32_t st) {
    return st == ORV_OK || (st <= ORV_E_CONV_TOO_SMALL && st >= ORV_E_CONV_TOO_SMALL_UNCONV);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string root = fuzz::ScratchDir();
    g_tableDir = root + "/charsets/unicode";
    mkdir((root + "/charsets").c_str(), 0700);
    mkdir(g_tableDir.c_str(), 0700);
    setenv("ORVTEST", root.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const TableUser& user = kUsers[data[0] % (sizeof kUsers / sizeof kUsers[0])];
    const uint8_t settings = data[1];
    data += 2;
    size -= 2;
    const std::string file = g_tableDir + "/" + (user.table ? user.table : "fuzzed") + ".uct";
    if (!fuzz::WriteFile(file, data, size)) std::abort();

    I18nRequest req;
    i18nuni_RequestSetDefaults(&req);
    UniconvHandle* h = reinterpret_cast<UniconvHandle*>(1);
    const std::u16string name = u"fuzzed";
    const int32_t got = user.table ? uniconv_HandleGetR(user.id, &req, &h)
                                   : uniconv_HandleGetU(user.id, &req, nullptr, fuzz::U(name), &h);
    if (got != ORV_OK) {
        FUZZ_CHECK(h == nullptr);
        FUZZ_CHECK(got == ORV_E_FILE_TOO_SHORT || got == ORV_E_INVALID_FILE || got == ORV_E_CANNOT_OPEN ||
                   got == ORV_E_CONV_NO_MEMORY);
        FUZZ_CHECK(uniconv_CvtCacheClear() == ORV_OK);
        return 0;
    }
    uniconv_SetProperties(h, settings & 1);

    // Decode: every byte value and pair, as the table's rows see them.
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < 160; ++i) bytes.push_back(uint8_t(i * 37 + settings) ? uint8_t(i * 37 + settings) : 1);
    bytes.push_back(0);
    for (int32_t dstSize : {int32_t(bytes.size() + 1), int32_t(settings % 7)}) {
        std::unique_ptr<unichar[]> dst(new unichar[dstSize > 0 ? dstSize : 0]);
        int32_t written = -1;
        const uint8_t* stop = nullptr;
        const int32_t st = uniconv_unistreamFromS(h, dst.get(), dstSize, bytes.data(), &stop, &written);
        FUZZ_CHECK(IsConvStatus(st));
        // A table without this direction is refused before any argument is touched.
        if (st == ORV_E_CONV_NO_TABLE) FUZZ_CHECK(written == -1 && stop == nullptr);
        else if (dstSize >= 1) FUZZ_CHECK(written >= 1 && written <= dstSize && dst[written - 1] == 0);
    }
    // Encode: ASCII, Latin, a few rows of CJK and private use, the user-defined area.
    std::vector<unichar> units;
    for (uint32_t i = 0; i < 128; ++i) units.push_back(unichar(0x20 + i * 509 + settings * 31) ? unichar(0x20 + i * 509 + settings * 31) : 1);
    units.push_back(0xE000);
    units.push_back(0xE757);
    units.push_back(0);
    for (int32_t dstSize : {int32_t(units.size() * 4 + 1), int32_t(settings % 9)}) {
        std::unique_ptr<uint8_t[]> dst(new uint8_t[dstSize > 0 ? dstSize : 0]);
        int32_t written = -1;
        const unichar* stop = nullptr;
        const int32_t st = uniconv_unistreamToS(h, dst.get(), dstSize, units.data(), &stop, &written);
        FUZZ_CHECK(IsConvStatus(st));
        // A table without this direction is refused before any argument is touched.
        if (st == ORV_E_CONV_NO_TABLE) FUZZ_CHECK(written == -1 && stop == nullptr);
        else if (dstSize >= 1) FUZZ_CHECK(written >= 1 && written <= dstSize && dst[written - 1] == 0);
    }
    uint8_t one[4];
    unichar unit[4];
    uniconv_unicodeToC(h, one, 0x41);
    uniconv_unicodeFromC(h, unit, 0xC1);
    FUZZ_CHECK(uniconv_HandleFree(h) == ORV_OK);
    FUZZ_CHECK(uniconv_CvtCacheClear() == ORV_OK);
    return 0;
}
