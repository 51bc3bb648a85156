// The 46 built-in ConvEngine records, the descriptor lookup by character set identifier and the
// table-name lookup (named identifiers, numbered "cpNNN" identifiers, everything else none).
#include "conv/engine.h"

namespace orv {

namespace {

// The fields a built-in record sets. The rest of the handle starts empty: no custom routines, no
// table entry, no properties.
struct RecordFields {
    // Rows use 1 for the single-byte character sets with routines of their own, 2 for the
    // double-byte ones, 3 for the EUC forms with a single shift, EUC-TW and GB18030, 4 for UTF-8
    // and 5 for the mixed host sets. The general single-byte record, identifier -2, has -1. EUC-JP
    // without the single shift counts as 2.
    int32_t encodingType;
    // The key ConvEngine_Find compares. It has to be unique among the rows, since the first match
    // wins and a second row with the same identifier could not be reached.
    int32_t charsetId;
    // 1 on UTF-8, ASCII, Latin-1 and the single-byte host sets, whose identifiers
    // ConvEngine_TableName has no name for. The multibyte rows that leave it 0 all have a table
    // name there; the general record -2 is the one row with neither.
    int32_t builtIn = 0;
    ConvToSFn toS;
    // Also tells what kind of decoder a record has: ConvEngine_ReadsSpreadRows compares this
    // pointer, so giving a row another routine here can change that answer too.
    ConvFromSFn fromS;
    // Set on exactly the rows whose fromS is Engine_HostSbcsFromS. That routine is shared by eight
    // host sets, so the table is what tells them apart; their toS routines are separate.
    const uint16_t* sbcsFromSTable = nullptr;
    // Only the row for 1047 sets this; it is null everywhere else, so a reader must test it first.
    const uint8_t* sbcsToSTable = nullptr;
    // UTF-8 has 3 and not 4 because its four-byte sequences stand for a surrogate pair, two units,
    // which makes 2 bytes a unit. GB18030 needs 4, as a single BMP unit can take a four-byte code
    // there.
    int32_t expansionFactor;  // the most bytes one UTF-16 unit can take
    // 0 on the purely double-byte host rows, which carry their substitute in dbcsSubstituteChar;
    // the mixed host rows set both.
    uint8_t substituteChar;
    // Stays 0 on the rows without double-byte characters: the single-byte ones and UTF-8.
    uint16_t dbcsSubstituteChar = 0;
    // Differs between rows that share the same routines: 300 and 4396 have equal fields but for
    // the identifier and this count (4370 and 1880), so it cannot be derived from the engine.
    int32_t udcCount = 0;
};

// Designated initializers must follow the order in which the members are declared, here for
// ConvEngine and in the rows below for RecordFields. Moving a member in either struct therefore
// means reordering these lists, or they no longer compile.
constexpr ConvEngine Record(const RecordFields& f) {
    // The members given as constants here are the same in all records. The table is const and its
    // rows are handed out by pointer, so a caller that has to fill in custom routines or a table
    // entry needs a ConvEngine of its own.
    return ConvEngine{.encodingType = f.encodingType, .charsetId = f.charsetId, .builtIn = f.builtIn, .custom = 0,
                      .toS = f.toS, .fromS = f.fromS, .tableEntry = nullptr, .sbcsFromSTable = f.sbcsFromSTable,
                      .sbcsToSTable = f.sbcsToSTable, .tableRef = 0, .expansionFactor = f.expansionFactor,
                      .substituteChar = f.substituteChar, .properties = 0,
                      .dbcsSubstituteChar = f.dbcsSubstituteChar, .udcCount = f.udcCount};
}

}  // namespace

// One row per record, in the order of the identifier table; the multibyte routines live in the
// double-byte, EUC, host and GB18030 engine files.
const ConvEngine kEngineRecords[kEngineRecordCount] = {
    Record({.encodingType = 4, .charsetId = -4, .builtIn = 1, .toS = Engine_Utf8ToS, .fromS = Engine_Utf8FromS,
     .expansionFactor = 3, .substituteChar = 0x1A}),
    Record({.encodingType = -1, .charsetId = -2, .toS = Engine_SbcsToS, .fromS = Engine_SbcsFromS,
     .expansionFactor = 1, .substituteChar = 0x1A}),
    Record({.encodingType = 1, .charsetId = 0, .builtIn = 1, .toS = Engine_Ascii7ToS, .fromS = Engine_ByteFromS,
     .expansionFactor = 1, .substituteChar = 0x1A}),
    Record({.encodingType = 1, .charsetId = 1, .builtIn = 1, .toS = Engine_Latin8ToS, .fromS = Engine_ByteFromS,
     .expansionFactor = 1, .substituteChar = 0x1A}),
    Record({.encodingType = 2, .charsetId = 6, .toS = Engine_DbcsToS, .fromS = Engine_SjisFromS,
     .expansionFactor = 2, .substituteChar = 0x1A, .dbcsSubstituteChar = 0xFCFC, .udcCount = 1880}),  // dbcs / sjis
    Record({.encodingType = 3, .charsetId = 7, .toS = Engine_EucJpSs2ToS, .fromS = Engine_EucJpSs2FromS,
     .expansionFactor = 2, .substituteChar = 0x1A, .dbcsSubstituteChar = 0xFCFC}),  // euc-jp ss2
    Record({.encodingType = 2, .charsetId = 8, .toS = Engine_EucJpNoSs2ToS, .fromS = Engine_EucJpNoSs2FromS,
     .expansionFactor = 2, .substituteChar = 0x1A, .dbcsSubstituteChar = 0xFCFC}),  // euc-jp no ss2
    Record({.encodingType = 3, .charsetId = 9, .toS = Engine_EucTwToS, .fromS = Engine_EucTwFromS,
     .expansionFactor = 4, .substituteChar = 0x1A, .dbcsSubstituteChar = 0xFCFC, .udcCount = 1880}),  // euc-tw
    Record({.encodingType = 2, .charsetId = 10, .toS = Engine_DbcsToS, .fromS = Engine_DbcsFromS,
     .expansionFactor = 2, .substituteChar = 0x1A, .dbcsSubstituteChar = 0xFCFC, .udcCount = 1880}),  // dbcs
    Record({.encodingType = 2, .charsetId = 11, .toS = Engine_Cp932ToS, .fromS = Engine_Cp932FromS,
     .expansionFactor = 2, .substituteChar = 0x1A, .dbcsSubstituteChar = 0xFCFC, .udcCount = 1880}),  // cp932
    Record({.encodingType = 2, .charsetId = 950, .toS = Engine_DbcsToS, .fromS = Engine_DbcsFromS,
     .expansionFactor = 2, .substituteChar = 0x1A, .dbcsSubstituteChar = 0xFCFC, .udcCount = 1880}),  // dbcs (34, 950)
    Record({.encodingType = 2, .charsetId = 36, .toS = Engine_DbcsToS, .fromS = Engine_DbcsFromS,
     .expansionFactor = 2, .substituteChar = 0x1A, .dbcsSubstituteChar = 0xAFFE}),  // dbcs
    Record({.encodingType = 2, .charsetId = 47, .toS = Engine_DbcsToS, .fromS = Engine_DbcsFromS,
     .expansionFactor = 2, .substituteChar = 0x1A, .dbcsSubstituteChar = 0xFCFC, .udcCount = 1880}),  // dbcs
    Record({.encodingType = 3, .charsetId = 48, .toS = Engine_Gb18030ToS, .fromS = Engine_Gb18030FromS,
     .expansionFactor = 4, .substituteChar = 0x1A, .dbcsSubstituteChar = 0xFCFC}),  // gb18030
    Record({.encodingType = 3, .charsetId = 49, .toS = Engine_EucJpSs2ToS, .fromS = Engine_EucJpSs2FromS,
     .expansionFactor = 2, .substituteChar = 0x1A, .dbcsSubstituteChar = 0xFCFC}),  // euc-jp ss2
    Record({.encodingType = 2, .charsetId = 50, .toS = Engine_Cp932ToS, .fromS = Engine_Cp932FromS,
     .expansionFactor = 2, .substituteChar = 0x1A, .dbcsSubstituteChar = 0xFCFC, .udcCount = 1880}),  // cp932
    Record({.encodingType = 2, .charsetId = 52, .toS = Engine_DbcsToS, .fromS = Engine_DbcsFromS,
     .expansionFactor = 2, .substituteChar = 0x1A, .dbcsSubstituteChar = 0xFCFC, .udcCount = 1894}),  // dbcs
    Record({.encodingType = 2, .charsetId = 53, .toS = Engine_DbcsToS, .fromS = Engine_DbcsFromS,
     .expansionFactor = 2, .substituteChar = 0x1A, .dbcsSubstituteChar = 0xFCFC, .udcCount = 6217}),  // dbcs
    Record({.encodingType = 2, .charsetId = 55, .toS = Engine_Cp932ToS, .fromS = Engine_Cp932FromS,
     .expansionFactor = 2, .substituteChar = 0x1A, .dbcsSubstituteChar = 0xFCFC, .udcCount = 1880}),  // cp932
    Record({.encodingType = 2, .charsetId = 932, .toS = Engine_Cp932ToS, .fromS = Engine_Cp932FromS,
     .expansionFactor = 2, .substituteChar = 0x1A, .dbcsSubstituteChar = 0xFCFC, .udcCount = 1880}),  // cp932
    Record({.encodingType = 2, .charsetId = 936, .toS = Engine_DbcsToS, .fromS = Engine_DbcsFromS,
     .expansionFactor = 2, .substituteChar = 0x1A, .dbcsSubstituteChar = 0xFCFC, .udcCount = 1880}),  // dbcs
    Record({.encodingType = 2, .charsetId = 949, .toS = Engine_DbcsToS, .fromS = Engine_DbcsFromS,
     .expansionFactor = 2, .substituteChar = 0x1A, .dbcsSubstituteChar = 0xAFFE, .udcCount = 1880}),  // dbcs
    Record({.encodingType = 1, .charsetId = 290, .builtIn = 1, .toS = Engine_Host290ToS, .fromS = Engine_HostSbcsFromS,
     .sbcsFromSTable = kHostFromS290, .expansionFactor = 1, .substituteChar = 0x3F}),
    Record({.encodingType = 1, .charsetId = 420, .builtIn = 1, .toS = Engine_Host420ToS, .fromS = Engine_HostSbcsFromS,
     .sbcsFromSTable = kHostFromS420, .expansionFactor = 1, .substituteChar = 0x3F}),
    Record({.encodingType = 1, .charsetId = 833, .builtIn = 1, .toS = Engine_Host833ToS, .fromS = Engine_HostSbcsFromS,
     .sbcsFromSTable = kHostFromS833, .expansionFactor = 1, .substituteChar = 0x3F}),
    Record({.encodingType = 1, .charsetId = 836, .builtIn = 1, .toS = Engine_Host836ToS, .fromS = Engine_HostSbcsFromS,
     .sbcsFromSTable = kHostFromS836, .expansionFactor = 1, .substituteChar = 0x3F}),
    Record({.encodingType = 1, .charsetId = 870, .builtIn = 1, .toS = Engine_Host870ToS, .fromS = Engine_HostSbcsFromS,
     .sbcsFromSTable = kHostFromS870, .expansionFactor = 1, .substituteChar = 0x3F}),
    Record({.encodingType = 1, .charsetId = 875, .builtIn = 1, .toS = Engine_Host875ToS, .fromS = Engine_HostSbcsFromS,
     .sbcsFromSTable = kHostFromS875, .expansionFactor = 1, .substituteChar = 0x3F}),
    Record({.encodingType = 1, .charsetId = 1027, .builtIn = 1, .toS = Engine_Host1027ToS, .fromS = Engine_HostSbcsFromS,
     .sbcsFromSTable = kHostFromS1027, .expansionFactor = 1, .substituteChar = 0x3F}),
    Record({.encodingType = 1, .charsetId = 1047, .builtIn = 1, .toS = Engine_Host1047ToS, .fromS = Engine_HostSbcsFromS,
     .sbcsFromSTable = kHostFromS1047, .sbcsToSTable = kHostToS1047, .expansionFactor = 1, .substituteChar = 0x3F}),
    Record({.encodingType = 2, .charsetId = 300, .toS = Engine_HostDbcsUdcToS, .fromS = Engine_HostDbcsUdcFromS,
     .expansionFactor = 2, .substituteChar = 0x00, .dbcsSubstituteChar = 0xFEFE, .udcCount = 4370}),  // host dbcs udc
    Record({.encodingType = 2, .charsetId = 4396, .toS = Engine_HostDbcsUdcToS, .fromS = Engine_HostDbcsUdcFromS,
     .expansionFactor = 2, .substituteChar = 0x00, .dbcsSubstituteChar = 0xFEFE, .udcCount = 1880}),  // host dbcs udc
    Record({.encodingType = 2, .charsetId = 834, .toS = Engine_HostDbcsToS, .fromS = Engine_HostDbcsFromS,
     .expansionFactor = 2, .substituteChar = 0x00, .dbcsSubstituteChar = 0xFEFE, .udcCount = 1880}),  // host dbcs
    Record({.encodingType = 2, .charsetId = 835, .toS = Engine_HostDbcsToS, .fromS = Engine_HostDbcsFromS,
     .expansionFactor = 2, .substituteChar = 0x00, .dbcsSubstituteChar = 0xFEFE, .udcCount = 6204}),  // host dbcs
    Record({.encodingType = 2, .charsetId = 837, .toS = Engine_HostDbcsToS, .fromS = Engine_HostDbcsFromS,
     .expansionFactor = 2, .substituteChar = 0x00, .dbcsSubstituteChar = 0xFEFE, .udcCount = 1880}),  // host dbcs
    Record({.encodingType = 5, .charsetId = 930, .toS = Engine_HostMixedJaToS, .fromS = Engine_HostMixedJaFromS,
     .expansionFactor = 4, .substituteChar = 0x3F, .dbcsSubstituteChar = 0xFEFE, .udcCount = 4370}),  // host mixed ja
    Record({.encodingType = 5, .charsetId = 939, .toS = Engine_HostMixedJaToS, .fromS = Engine_HostMixedJaFromS,
     .expansionFactor = 4, .substituteChar = 0x3F, .dbcsSubstituteChar = 0xFEFE, .udcCount = 4370}),  // host mixed ja
    Record({.encodingType = 5, .charsetId = 5026, .toS = Engine_HostMixedJaToS, .fromS = Engine_HostMixedJaFromS,
     .expansionFactor = 4, .substituteChar = 0x3F, .dbcsSubstituteChar = 0xFEFE, .udcCount = 1880}),  // host mixed ja
    Record({.encodingType = 5, .charsetId = 5035, .toS = Engine_HostMixedJaToS, .fromS = Engine_HostMixedJaFromS,
     .expansionFactor = 4, .substituteChar = 0x3F, .dbcsSubstituteChar = 0xFEFE, .udcCount = 1880}),  // host mixed ja
    Record({.encodingType = 5, .charsetId = 3000, .toS = Engine_HostMixedJaToS, .fromS = Engine_HostMixedJaFromS,
     .expansionFactor = 4, .substituteChar = 0x3F, .dbcsSubstituteChar = 0xFEFE, .udcCount = 4370}),  // host mixed ja
    Record({.encodingType = 5, .charsetId = 3001, .toS = Engine_HostMixedJaToS, .fromS = Engine_HostMixedJaFromS,
     .expansionFactor = 4, .substituteChar = 0x3F, .dbcsSubstituteChar = 0xFEFE, .udcCount = 4370}),  // host mixed ja
    Record({.encodingType = 5, .charsetId = 3002, .toS = Engine_HostMixedJaToS, .fromS = Engine_HostMixedJaFromS,
     .expansionFactor = 4, .substituteChar = 0x3F, .dbcsSubstituteChar = 0xFEFE, .udcCount = 1880}),  // host mixed ja
    Record({.encodingType = 5, .charsetId = 3003, .toS = Engine_HostMixedJaToS, .fromS = Engine_HostMixedJaFromS,
     .expansionFactor = 4, .substituteChar = 0x3F, .dbcsSubstituteChar = 0xFEFE, .udcCount = 1880}),  // host mixed ja
    Record({.encodingType = 5, .charsetId = 933, .toS = Engine_HostMixedKcToS, .fromS = Engine_HostMixedKcFromS,
     .expansionFactor = 4, .substituteChar = 0x3F, .dbcsSubstituteChar = 0xFEFE, .udcCount = 1880}),  // host mixed kc
    Record({.encodingType = 5, .charsetId = 935, .toS = Engine_HostMixedKcToS, .fromS = Engine_HostMixedKcFromS,
     .expansionFactor = 4, .substituteChar = 0x3F, .dbcsSubstituteChar = 0xFEFE, .udcCount = 1880}),  // host mixed kc
    Record({.encodingType = 5, .charsetId = 937, .toS = Engine_HostMixedKcToS, .fromS = Engine_HostMixedKcFromS,
     .expansionFactor = 4, .substituteChar = 0x3F, .dbcsSubstituteChar = 0xFEFE, .udcCount = 6204}),  // host mixed kc
};

// Decides by the decoder in the handle passed in, not by its identifier, so a copy with a replaced
// fromS is judged by the replacement. Identifier 6 gives true through Engine_SjisFromS although
// its toS is the general double-byte routine; EUC-TW (9) and the host sets give false. The record
// must not be null.
bool ConvEngine_ReadsSpreadRows(const ConvEngine* record) {
    // A new row that uses one of these decoders is covered without a change. A new decoder that
    // reads spread rows has to be added here, or its records are reported as not using them.
    const ConvFromSFn readers[] = {Engine_DbcsFromS, Engine_SjisFromS, Engine_Cp932FromS, Engine_EucJpSs2FromS,
                                   Engine_EucJpNoSs2FromS, Engine_Gb18030FromS};
    for (ConvFromSFn f : readers)
        if (record->fromS == f) return true;
    return false;
}

// On success *out points at a shared static record that the caller must neither change nor free;
// otherwise it is null and the result is ORV_E_CONV_NO_RECORD. Having a table name does not imply
// a record: 437 has a name below but is not found here.
int32_t ConvEngine_Find(int32_t id, const ConvEngine** out) {
    // Aliases that share another identifier's record.
    switch (id) {
        // The record found carries its own identifier, so a caller asking for 819 sees charsetId 1
        // in the result and must keep the number it asked for if that matters.
        case 819: id = 1; break;
        case 34: id = 950; break;
        case 954: id = 7; break;
        default: break;
    }
    // The aliases are already replaced at this point, so a row added under 819, 34 or 954 would
    // never be found unless its case above went too.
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
    // The identifiers in both name tables have to fit 16 signed bits; a larger one in a braced
    // list is a narrowing error at compile time.
    int16_t id;
    // Room for eight characters and the terminator, which names such as "cp932ms2" fill
    // completely. A longer literal does not compile, and a wider array also raises the buffer size
    // that callers of ConvEngine_TableName must provide.
    char name[9];
};

// Several identifiers may share one table. The EUC-JP sets 7, 8 and 954 name "sjis" because the
// EUC-JP kernel turns each pair into its Shift-JIS code before the lookup: 0xA4 0xA2 becomes row
// 0x82, low byte 0xA0. The mixed host sets likewise name the table of a double-byte one, 933 that
// of 834 for example.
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

// Only for identifiers whose table is called "cp" and the number itself; one with any other name
// belongs in kNamedIds.
constexpr int16_t kNumberedIds[] = {
    37,  273, 277, 278, 280, 284, 285, 297, 424, 437, 500, 737, 775, 850, 852, 855, 856, 857,
    858, 860, 861, 862, 863, 864, 865, 866, 869, 871, 874, 932, 936, 949, 1006, 1026,
    1140, 1141, 1142, 1143, 1144, 1145, 1146, 1147, 1148, 1149,
    1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258,
};

}  // namespace

// Writes a terminated name and returns 0, or returns -1 with the buffer untouched. The buffer
// needs at least nine units, for an eight-character name and its terminator. The aliases of
// ConvEngine_Find are not applied here: 34 and 954 have entries of their own, while 819 has no
// name.
int32_t ConvEngine_TableName(int32_t id, unichar* buffer) {
    // No identifier is in both lists now; if one were, its entry here would win over the numbered
    // form.
    for (const NamedId& n : kNamedIds) {
        if (n.id == id) {
            int i = 0;
            // The names are plain ASCII, so widening each char gives the right UTF-16 unit.
            for (; n.name[i]; ++i) buffer[i] = unichar(n.name[i]);
            buffer[i] = 0;
            return 0;
        }
    }
    for (int16_t n : kNumberedIds) {
        if (n == id) {
            // Large enough for any int16_t, as the identifier has just matched one: at most six
            // characters and the terminator.
            char digits[8];
            // At least three digits, padded with zeros: 37 gives "037" and so the name "cp037",
            // while 1252 stays "1252". The length returned leaves out the terminator.
            int len = std::snprintf(digits, sizeof digits, "%03d", int(id));
            buffer[0] = u'c';
            buffer[1] = u'p';
            for (int i = 0; i < len; ++i) buffer[2 + i] = unichar(digits[i]);
            // snprintf's terminator is not among the len characters copied, so it is written here:
            // for 1252 at index 6.
            buffer[2 + len] = 0;
            return 0;
        }
    }
    return -1;
}

}  // namespace orv
