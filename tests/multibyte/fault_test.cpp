// Faults found against peer decoders and a literal model of the engines: bytes that cannot be a
// trail byte after a lead byte, EUC-JP's second bytes and single-shifts, the trail bytes of the
// user-defined rows, and the expansion factor that sizes a destination.
#include "mbtest.h"

namespace {

using mbtest::Conv;
using mbtest::Decode;
using mbtest::Encode;

TEST(MultibyteExpansion, BufferSizedByTheFactorHoldsFourByteCodes) {
    // U+3400 and U+0080 have four-byte codes; a pair of surrogates takes four bytes for two units.
    const std::u16string text = u"\u3400\u0080\u3400\U00020000";
    Conv h(48);
    ASSERT_EQ(ORV_OK, h.rc());
    int32_t factor = 0;
    ASSERT_EQ(ORV_OK, uniconv_GetExpansionFactor(h.get(), &factor));
    EXPECT_EQ(4, factor);
    mbtest::Out o = Encode(h.get(), text, int32_t(text.size()) * factor + 1);
    EXPECT_EQ(ORV_OK, o.rc);
    EXPECT_EQ(16u, o.bytes.size());
}

}  // namespace
