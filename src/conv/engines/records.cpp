// The 46 built-in ConvEngine records, the descriptor lookup by character set identifier and the
// table-name lookup (named identifiers, numbered "cpNNN" identifiers, everything else none).
#include "conv/engine.h"

namespace orv {

namespace {

// One row per record; field order as ConvEngine.
constexpr ConvEngine Rec(int32_t type, int32_t id, int32_t builtIn, ConvToSFn toS, ConvFromSFn fromS,
                         const uint16_t* fromTable, const uint8_t* toTable, int32_t expansion,
                         uint8_t sub, uint16_t dbcsSub, int32_t udc) {
    return ConvEngine{type,      id,      builtIn,   0,   toS, fromS, nullptr, fromTable, toTable, 0,
                      expansion, sub,     0,         dbcsSub, udc};
}

}  // namespace

// One row per record, in the order of the identifier table; the multibyte routines live in the
// double-byte, EUC, host and GB18030 engine files.
const ConvEngine kEngineRecords[kEngineRecordCount] = {
    Rec(4, -4, 1, Engine_Utf8ToS, Engine_Utf8FromS, nullptr, nullptr, 3, 0x1A, 0, 0),
    Rec(-1, -2, 0, Engine_SbcsToS, Engine_SbcsFromS, nullptr, nullptr, 1, 0x1A, 0, 0),
    Rec(1, 0, 1, Engine_Ascii7ToS, Engine_ByteFromS, nullptr, nullptr, 1, 0x1A, 0, 0),
    Rec(1, 1, 1, Engine_Latin8ToS, Engine_ByteFromS, nullptr, nullptr, 1, 0x1A, 0, 0),
    Rec(2, 6, 0, Engine_DbcsToS, Engine_SjisFromS, nullptr, nullptr, 2, 0x1A, 0xFCFC, 1880),      // dbcs / sjis
    Rec(3, 7, 0, Engine_EucJpSs2ToS, Engine_EucJpSs2FromS, nullptr, nullptr, 2, 0x1A, 0xFCFC, 0),         // euc-jp ss2
    Rec(2, 8, 0, Engine_EucJpNoSs2ToS, Engine_EucJpNoSs2FromS, nullptr, nullptr, 2, 0x1A, 0xFCFC, 0),         // euc-jp no ss2
    Rec(3, 9, 0, Engine_EucTwToS, Engine_EucTwFromS, nullptr, nullptr, 4, 0x1A, 0xFCFC, 1880),      // euc-tw
    Rec(2, 10, 0, Engine_DbcsToS, Engine_DbcsFromS, nullptr, nullptr, 2, 0x1A, 0xFCFC, 1880),     // dbcs
    Rec(2, 11, 0, Engine_Cp932ToS, Engine_Cp932FromS, nullptr, nullptr, 2, 0x1A, 0xFCFC, 1880),     // cp932
    Rec(2, 950, 0, Engine_DbcsToS, Engine_DbcsFromS, nullptr, nullptr, 2, 0x1A, 0xFCFC, 1880),    // dbcs (34, 950)
    Rec(2, 36, 0, Engine_DbcsToS, Engine_DbcsFromS, nullptr, nullptr, 2, 0x1A, 0xAFFE, 0),        // dbcs
    Rec(2, 47, 0, Engine_DbcsToS, Engine_DbcsFromS, nullptr, nullptr, 2, 0x1A, 0xFCFC, 1880),     // dbcs
    Rec(3, 48, 0, Engine_Gb18030ToS, Engine_Gb18030FromS, nullptr, nullptr, 2, 0x1A, 0xFCFC, 0),        // gb18030
    Rec(3, 49, 0, Engine_EucJpSs2ToS, Engine_EucJpSs2FromS, nullptr, nullptr, 2, 0x1A, 0xFCFC, 0),        // euc-jp ss2
    Rec(2, 50, 0, Engine_Cp932ToS, Engine_Cp932FromS, nullptr, nullptr, 2, 0x1A, 0xFCFC, 1880),     // cp932
    Rec(2, 52, 0, Engine_DbcsToS, Engine_DbcsFromS, nullptr, nullptr, 2, 0x1A, 0xFCFC, 1894),     // dbcs
    Rec(2, 53, 0, Engine_DbcsToS, Engine_DbcsFromS, nullptr, nullptr, 2, 0x1A, 0xFCFC, 6217),     // dbcs
    Rec(2, 55, 0, Engine_Cp932ToS, Engine_Cp932FromS, nullptr, nullptr, 2, 0x1A, 0xFCFC, 1880),     // cp932
    Rec(2, 932, 0, Engine_Cp932ToS, Engine_Cp932FromS, nullptr, nullptr, 2, 0x1A, 0xFCFC, 1880),    // cp932
    Rec(2, 936, 0, Engine_DbcsToS, Engine_DbcsFromS, nullptr, nullptr, 2, 0x1A, 0xFCFC, 1880),    // dbcs
    Rec(2, 949, 0, Engine_DbcsToS, Engine_DbcsFromS, nullptr, nullptr, 2, 0x1A, 0xAFFE, 1880),    // dbcs
    Rec(1, 290, 1, Engine_Host290ToS, Engine_HostSbcsFromS, kHostFromS290, nullptr, 1, 0x3F, 0, 0),
    Rec(1, 420, 1, Engine_Host420ToS, Engine_HostSbcsFromS, kHostFromS420, nullptr, 1, 0x3F, 0, 0),
    Rec(1, 833, 1, Engine_Host833ToS, Engine_HostSbcsFromS, kHostFromS833, nullptr, 1, 0x3F, 0, 0),
    Rec(1, 836, 1, Engine_Host836ToS, Engine_HostSbcsFromS, kHostFromS836, nullptr, 1, 0x3F, 0, 0),
    Rec(1, 870, 1, Engine_Host870ToS, Engine_HostSbcsFromS, kHostFromS870, nullptr, 1, 0x3F, 0, 0),
    Rec(1, 875, 1, Engine_Host875ToS, Engine_HostSbcsFromS, kHostFromS875, nullptr, 1, 0x3F, 0, 0),
    Rec(1, 1027, 1, Engine_Host1027ToS, Engine_HostSbcsFromS, kHostFromS1027, nullptr, 1, 0x3F, 0, 0),
    Rec(1, 1047, 1, Engine_Host1047ToS, Engine_HostSbcsFromS, kHostFromS1047, kHostToS1047, 1, 0x3F, 0, 0),
    Rec(2, 300, 0, Engine_HostDbcsUdcToS, Engine_HostDbcsUdcFromS, nullptr, nullptr, 2, 0x00, 0xFEFE, 4370),    // host dbcs udc
    Rec(2, 4396, 0, Engine_HostDbcsUdcToS, Engine_HostDbcsUdcFromS, nullptr, nullptr, 2, 0x00, 0xFEFE, 1880),   // host dbcs udc
    Rec(2, 834, 0, Engine_HostDbcsToS, Engine_HostDbcsFromS, nullptr, nullptr, 2, 0x00, 0xFEFE, 1880),    // host dbcs
    Rec(2, 835, 0, Engine_HostDbcsToS, Engine_HostDbcsFromS, nullptr, nullptr, 2, 0x00, 0xFEFE, 6204),    // host dbcs
    Rec(2, 837, 0, Engine_HostDbcsToS, Engine_HostDbcsFromS, nullptr, nullptr, 2, 0x00, 0xFEFE, 1880),    // host dbcs
    Rec(5, 930, 0, Engine_HostMixedJaToS, Engine_HostMixedJaFromS, nullptr, nullptr, 4, 0x3F, 0xFEFE, 4370),    // host mixed ja
    Rec(5, 939, 0, Engine_HostMixedJaToS, Engine_HostMixedJaFromS, nullptr, nullptr, 4, 0x3F, 0xFEFE, 4370),    // host mixed ja
    Rec(5, 5026, 0, Engine_HostMixedJaToS, Engine_HostMixedJaFromS, nullptr, nullptr, 4, 0x3F, 0xFEFE, 1880),   // host mixed ja
    Rec(5, 5035, 0, Engine_HostMixedJaToS, Engine_HostMixedJaFromS, nullptr, nullptr, 4, 0x3F, 0xFEFE, 1880),   // host mixed ja
    Rec(5, 3000, 0, Engine_HostMixedJaToS, Engine_HostMixedJaFromS, nullptr, nullptr, 4, 0x3F, 0xFEFE, 4370),   // host mixed ja
    Rec(5, 3001, 0, Engine_HostMixedJaToS, Engine_HostMixedJaFromS, nullptr, nullptr, 4, 0x3F, 0xFEFE, 4370),   // host mixed ja
    Rec(5, 3002, 0, Engine_HostMixedJaToS, Engine_HostMixedJaFromS, nullptr, nullptr, 4, 0x3F, 0xFEFE, 1880),   // host mixed ja
    Rec(5, 3003, 0, Engine_HostMixedJaToS, Engine_HostMixedJaFromS, nullptr, nullptr, 4, 0x3F, 0xFEFE, 1880),   // host mixed ja
    Rec(5, 933, 0, Engine_HostMixedKcToS, Engine_HostMixedKcFromS, nullptr, nullptr, 4, 0x3F, 0xFEFE, 1880),    // host mixed kc
    Rec(5, 935, 0, Engine_HostMixedKcToS, Engine_HostMixedKcFromS, nullptr, nullptr, 4, 0x3F, 0xFEFE, 1880),    // host mixed kc
    Rec(5, 937, 0, Engine_HostMixedKcToS, Engine_HostMixedKcFromS, nullptr, nullptr, 4, 0x3F, 0xFEFE, 6204),    // host mixed kc
};

bool ConvEngine_ReadsSpreadRows(const ConvEngine* record) {
    const ConvFromSFn readers[] = {Engine_DbcsFromS, Engine_SjisFromS, Engine_Cp932FromS, Engine_EucJpSs2FromS,
                                   Engine_EucJpNoSs2FromS, Engine_Gb18030FromS};
    for (ConvFromSFn f : readers)
        if (record->fromS == f) return true;
    return false;
}

int32_t ConvEngine_Find(int32_t id, const ConvEngine** out) {
    // Aliases that share another identifier's record.
    switch (id) {
        case 819: id = 1; break;
        case 34: id = 950; break;
        case 954: id = 7; break;
        default: break;
    }
    for (const ConvEngine& r : kEngineRecords) {
        if (r.charsetId == id) {
            *out = &r;
            return ORV_OK;
        }
    }
    *out = nullptr;
    return ORV_E_CONV_NO_RECORD;
}

namespace {

struct NamedId {
    int16_t id;
    char name[9];
};

constexpr NamedId kNamedIds[] = {
    {2, "cp850"},       {3, "cp437"},      {4, "roman8"},     {5, "mac"},       {6, "sjis"},
    {7, "sjis"},        {8, "sjis"},       {9, "euccns"},     {10, "eucgb"},    {11, "cp932ms"},
    {12, "iso88592"},   {13, "iso88595"},  {14, "iso88596"},  {15, "iso88597"}, {16, "iso88598"},
    {17, "iso88599"},   {18, "iso10"},     {19, "iso88593"},  {20, "iso88594"}, {21, "iso15"},
    {26, "mac_cyr"},    {27, "mac_ee"},    {28, "mac_grk"},   {29, "macturk"},  {30, "greek8"},
    {31, "turkish8"},   {32, "koi8"},      {33, "tis620"},    {34, "cp950"},    {36, "eucksc"},
    {41, "macthai"},    {42, "iso13"},     {43, "iso14"},     {44, "roman9"},   {45, "mac_euro"},
    {46, "cp874ibm"},   {47, "big5hk"},    {48, "gb18030"},   {49, "cp932ms2"}, {50, "cp932ms2"},
    {51, "iso11"},      {52, "cp936pua"},  {53, "cp950pua"},  {54, "kz1048"},   {55, "cp932ms3"},
    {834, "cp834"},     {933, "cp834"},    {835, "cp835"},    {937, "cp835"},   {837, "cp837"},
    {935, "cp837"},     {921, "iso13"},    {923, "iso15"},    {950, "cp950"},   {954, "sjis"},
    {300, "cp300"},     {930, "cp300"},    {939, "cp300"},    {3000, "cp300"},  {3001, "cp300"},
    {3002, "cp300"},    {3003, "cp300"},   {4396, "cp300"},   {5026, "cp300"},  {5035, "cp300"},
};

constexpr int16_t kNumberedIds[] = {
    37,  273, 277, 278, 280, 284, 285, 297, 424, 437, 500, 737, 775, 850, 852, 855, 856, 857,
    858, 860, 861, 862, 863, 864, 865, 866, 869, 871, 874, 932, 936, 949, 1006, 1026,
    1140, 1141, 1142, 1143, 1144, 1145, 1146, 1147, 1148, 1149,
    1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258,
};

}  // namespace

int32_t ConvEngine_TableName(int32_t id, unichar* buffer) {
    for (const NamedId& n : kNamedIds) {
        if (n.id == id) {
            int i = 0;
            for (; n.name[i]; ++i) buffer[i] = unichar(n.name[i]);
            buffer[i] = 0;
            return 0;
        }
    }
    for (int16_t n : kNumberedIds) {
        if (n == id) {
            char digits[8];
            int len = std::snprintf(digits, sizeof digits, "%03d", int(id));
            buffer[0] = u'c';
            buffer[1] = u'p';
            for (int i = 0; i < len; ++i) buffer[2 + i] = unichar(digits[i]);
            buffer[2 + len] = 0;
            return 0;
        }
    }
    return -1;
}

}  // namespace orv
