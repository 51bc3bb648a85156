/* A small C program over the public header: converts text to a legacy character set and back,
 * compares two words by a collation and normalizes a decomposed string. */
#include <stdio.h>
#include <string.h>

#include "orvunic.h"

static int check(int32_t rc, const char* what) {
    if (rc != ORV_OK) fprintf(stderr, "%s failed: status %d\n", what, (int)rc);
    return rc == ORV_OK;
}

int main(void) {
    uint16_t major = 0, minor = 0;
    universn_GetLibVersion(&major, &minor);
    printf("liborvunic %u.%u (header %s)\n", major, minor, ORVUNIC_VERSION_STRING);

    /* Conversion: "Grüße €" to windows-1252 and back, through a handle of identifier 1252. */
    static const unichar text[] = {'G', 'r', 0x00FC, 0x00DF, 'e', ' ', 0x20AC, 0};
    UniconvHandle* conv = NULL;
    uint8_t bytes[32];
    unichar back[32];
    int32_t written = 0;
    if (!check(uniconv_HandleGet(1252, &conv), "uniconv_HandleGet")) return 1;
    if (!check(uniconv_unistrToS(conv, bytes, sizeof bytes, text, &written), "uniconv_unistrToS")) return 1;
    printf("windows-1252:");
    for (int32_t i = 0; i + 1 < written; ++i) printf(" %02X", bytes[i]); /* written counts the 0 */
    printf("\n");
    if (!check(uniconv_unistrFromS(conv, back, 32, bytes, &written), "uniconv_unistrFromS")) return 1;
    uniconv_HandleFree(conv);
    printf("round trip %s\n", unistrcmp(back, text) == 0 ? "equal" : "DIFFERENT");

    /* Comparison: French collation (identifier 258) weighs accents from the end of the word. */
    static const unichar cote[] = {'c', 0x00F4, 't', 'e', 0};    /* côte */
    static const unichar coteE[] = {'c', 'o', 't', 0x00E9, 0};   /* coté */
    UnisortHandle* sort = NULL;
    I18nRequest req;
    i18nuni_RequestSetDefaults(&req);
    if (!check(unisort_HandleGetById(258, &req, NULL, NULL, &sort), "unisort_HandleGetById")) return 1;
    int32_t order = unisort_StringCompare(sort, cote, coteE);
    unisort_HandleFree(sort);
    printf("french: c\xC3\xB4te %s cot\xC3\xA9\n", order < 0 ? "<" : order > 0 ? ">" : "=");

    /* Normalization: e + combining acute accent becomes U+00E9 in form C. */
    static const unichar decomposed[] = {'e', 0x0301, 0};
    unichar nfc[8];
    int32_t length = 0;
    const unichar* stop = NULL;
    if (!check(unictfrm_Normalize(nfc, 8, decomposed, &length, &stop, UNICTFRM_NFC), "unictfrm_Normalize")) return 1;
    printf("NFC of e+U+0301: %d unit(s), U+%04X\n", (int)length, nfc[0]);
    return unistrcmp(back, text) == 0 && order < 0 && length == 1 && nfc[0] == 0x00E9 ? 0 : 1;
}
