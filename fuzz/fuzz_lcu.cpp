// Fuzzes the localization file reader: the fuzzed bytes are a .lcu file that is opened for update
// (or reading), iterated, looked up, edited and written back; a written file must then load again
// and hold what was added.
#include <memory>

#include "fuzz_common.h"
#include "i18n/locfile.h"

namespace {

std::u16string g_dir;

// Short names over a small alphabet, so that edits meet existing keys and sections.
std::u16string Name(FuzzedDataProvider& in) {
    std::u16string s;
    const size_t n = in.ConsumeIntegralInRange<size_t>(0, 4);
    for (size_t i = 0; i < n; ++i) s.push_back(char16_t(u'a' + in.ConsumeIntegralInRange<int>(0, 3)));
    if (in.ConsumeIntegralInRange<int>(0, 15) == 0) s.assign(513, u'k');  // over the name limit
    return s;
}

std::u16string Value(FuzzedDataProvider& in) {
    std::u16string s;
    const size_t n = in.ConsumeIntegralInRange<size_t>(0, 24);
    for (size_t i = 0; i < n && in.remaining_bytes(); ++i) {
        char16_t c = char16_t(in.ConsumeIntegral<uint16_t>());
        s.push_back(c ? c : u'0');
    }
    return s;
}

I18nuniHandle* Get(I18nRequest& req) {
    I18nuniHandle* h = nullptr;
    static const std::u16string first = u"fz", file = u"fuzzed";
    const int32_t r = i18nuni_HandleGet(fuzz::U(first), fuzz::U(g_dir), fuzz::U(file), &req, &h);
    FUZZ_CHECK(r == ORV_OK && h != nullptr);
    return h;
}

void Iterate(I18nuniHandle* h, FuzzedDataProvider& in) {
    unichar key[16], value[32];
    KeyIterRecord rec{};
    std::u16string section = Name(in);
    rec.section = fuzz::U(section);
    rec.keyBuf = key;
    rec.valueBuf = value;
    rec.keyBufLen = in.ConsumeIntegralInRange<int32_t>(0, 16);
    rec.valueBufLen = in.ConsumeIntegralInRange<int32_t>(0, 32);
    rec.bySection = in.ConsumeBool();
    int32_t r = in.ConsumeBool() ? i18nuni_GetFirstKey(h, &rec) : i18nuni_GetLastKey(h, &rec);
    for (int i = 0; i < 200 && (r == ORV_OK || r == ORV_E_KEY_TOO_LONG_FOR_BUFFER || r == ORV_E_VALUE_TOO_LONG_FOR_BUFFER); ++i)
        r = i18nuni_GetNextKey(h, &rec);
}

void Lookups(I18nuniHandle* h, FuzzedDataProvider& in) {
    for (int i = in.ConsumeIntegralInRange<int>(0, 4); i > 0; --i) {
        std::u16string key = Name(in), section = Name(in);
        const int32_t len = in.ConsumeIntegralInRange<int32_t>(0, 40);
        std::unique_ptr<unichar[]> buf(new unichar[len > 0 ? len : 0]);
        uint32_t n = 0;
        switch (in.ConsumeIntegralInRange<int>(0, 4)) {
            case 0: i18nuni_LookupByKey(h, fuzz::U(key), buf.get(), len); break;
            case 1: i18nuni_LookupBySection(h, fuzz::U(section), fuzz::U(key), buf.get(), len); break;
            case 2: i18nuni_LookupByKeyNum(h, in.ConsumeIntegral<uint32_t>(), buf.get(), len); break;
            case 3: i18nuni_StrLenByKey(h, fuzz::U(key), &n); break;
            default: i18nuni_StrLenBySection(h, fuzz::U(section), fuzz::U(key), &n); break;
        }
    }
}

// The index finds what the plain scans of the entries and of the section list find, for every
// name that Name() can make and the first sections.
void SameAsScan(I18nuniHandle* h) {
    orv::LocFile* f = orv::ImageOf(h);
    const uint16_t sections = f->maxSection < 4 ? f->maxSection : 4;
    for (uint32_t code = 0; code < 1 + 4 + 16 + 64 + 256; ++code) {
        std::u16string n;
        for (uint32_t c = code, len = 0; len < 4 && c > 0; ++len, c = (c - 1) / 4)
            n.push_back(char16_t(u'a' + (c - 1) % 4));
        FUZZ_CHECK(orv::LocFile_FindSection(f, fuzz::U(n)) == orv::LocFile_ScanFindSection(f, fuzz::U(n)));
        for (uint16_t s = 0; s <= sections + 1; ++s)
            FUZZ_CHECK(orv::LocFile_FindKey(f, s, fuzz::U(n)) == orv::LocFile_ScanFindKey(f, s, fuzz::U(n)));
    }
}

void Edits(I18nuniHandle* h, FuzzedDataProvider& in) {
    for (int i = in.ConsumeIntegralInRange<int>(0, 8); i > 0 && in.remaining_bytes(); --i) {
        std::u16string key = Name(in), section = Name(in), value = Value(in);
        switch (in.ConsumeIntegralInRange<int>(0, 11)) {
            case 0: i18nuni_AddKey(h, fuzz::U(key), fuzz::U(value)); break;
            case 1: i18nuni_UpdateKey(h, fuzz::U(key), fuzz::U(value)); break;
            case 2: i18nuni_DeleteKey(h, fuzz::U(key)); break;
            case 3: i18nuni_AddSection(h, fuzz::U(section)); break;
            case 4: i18nuni_UpdateSection(h, fuzz::U(section), fuzz::U(key)); break;
            case 5: i18nuni_DeleteSection(h, fuzz::U(section)); break;
            case 6: i18nuni_AddKeyBySection(h, fuzz::U(section), fuzz::U(key), fuzz::U(value)); break;
            case 7: i18nuni_UpdateKeyBySection(h, fuzz::U(section), fuzz::U(key), fuzz::U(value)); break;
            case 8: i18nuni_DeleteKeyBySection(h, fuzz::U(section), fuzz::U(key)); break;
            case 9: i18nuni_AddKeyNum(h, in.ConsumeIntegral<uint32_t>(), fuzz::U(value)); break;
            case 10: i18nuni_DeleteKeyNum(h, in.ConsumeIntegral<uint32_t>()); break;
            default: i18nuni_SetModuleId(h, in.ConsumeIntegral<uint32_t>()); break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_dir = fuzz::Widen(fuzz::ScratchDir());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    FuzzedDataProvider in(data, 4);  // the settings of this run; the rest is the file
    const bool update = in.ConsumeBool();
    const uint16_t fileBytes = in.ConsumeIntegral<uint16_t>();
    FuzzedDataProvider ops(data + 4, size - 4 > fileBytes ? size - 4 - fileBytes : 0);
    const uint8_t* file = data + 4 + (size - 4 > fileBytes ? size - 4 - fileBytes : 0);
    const size_t fileSize = size - 4 > fileBytes ? fileBytes : size - 4;
    const std::string path = fuzz::ScratchDir() + "/fuzzed.lcu";
    if (!fuzz::WriteFile(path, file, fileSize)) std::abort();

    I18nRequest req;
    i18nuni_RequestSetDefaults(&req);
    req.storeType = 2;
    I18nuniHandle* h = Get(req);
    const int32_t opened = i18nuni_FileOpen(h, update ? 1 : 0);
    if (opened != ORV_OK) {
        FUZZ_CHECK(opened == ORV_E_FILE_TOO_SHORT || opened == ORV_E_INVALID_FILE);
        FUZZ_CHECK(i18nuni_HandleFree(h) == ORV_OK);
        FUZZ_CHECK(i18nuni_MsgCacheClear() == ORV_OK);
        return 0;
    }
    uint16_t version = 0;
    FUZZ_CHECK(i18nuni_GetVersion(h, &version) == ORV_OK);
    SameAsScan(h);
    Iterate(h, ops);
    Lookups(h, ops);
    bool added = false;
    std::u16string probe = u"\u4E00probe", probeValue = Value(ops);
    if (update) {
        Edits(h, ops);
        added = i18nuni_AddKey(h, fuzz::U(probe), fuzz::U(probeValue)) == ORV_OK;
        SameAsScan(h);
        Iterate(h, ops);
        Lookups(h, ops);
    }
    const int32_t closed = i18nuni_FileClose(h);
    FUZZ_CHECK(closed == ORV_OK || closed == ORV_E_INCONSISTENT || closed == ORV_E_WRITE_FAILED);
    FUZZ_CHECK(i18nuni_HandleFree(h) == ORV_OK);
    FUZZ_CHECK(i18nuni_MsgCacheClear() == ORV_OK);

    if (update && closed == ORV_OK) {
        // What the library wrote, it reads back, with the probe key in it.
        h = Get(req);
        FUZZ_CHECK(i18nuni_FileOpen(h, 0) == ORV_OK);
        // Scans start at the entry named in the header, so a key added in a slot before it is
        // out of every scan's reach: the probe is looked for only when scans start at entry 0.
        const bool scanFromZero = fileSize >= 128 && file[118] == 0 && file[119] == 0;
        if (added && scanFromZero) {
            unichar buf[64];
            FUZZ_CHECK(i18nuni_LookupByKey(h, fuzz::U(probe), buf, 64) == ORV_OK);
            FUZZ_CHECK(std::u16string(reinterpret_cast<const char16_t*>(buf)) == probeValue);
        }
        Iterate(h, ops);
        FUZZ_CHECK(i18nuni_FileClose(h) == ORV_OK);
        FUZZ_CHECK(i18nuni_HandleFree(h) == ORV_OK);
        FUZZ_CHECK(i18nuni_MsgCacheClear() == ORV_OK);
    }
    return 0;
}
