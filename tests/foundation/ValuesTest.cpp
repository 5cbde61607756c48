/*
 * Checks small conversions that take plain values and keep no state: Base64 text, model names,
 * event types, item flags, stream rates and MAC addresses. The cases sit at the edges where two
 * similar notions part, such as supported models against known series.
 */
#include <gtest/gtest.h>

#include "foundation/Base64.h"
#include "foundation/domain/EventTypes.h"
#include "foundation/domain/ItemValues.h"
#include "foundation/domain/MacAddress.h"
#include "foundation/domain/Models.h"

namespace tarsk {
namespace {

TEST(Base64, PadsItsLastGroup)
{
    // The last input needs its explicit length, since its final zero byte would otherwise end the
    // string. FB FF BF splits into 62, 63, 62, 63, which brings in both + and /.
    for (const auto& [bytes, text] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
             {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foobar", "Zm9vYmFy"}, {{"\xFB\xFF\xBF\0", 4}, "+/+/AA=="}})
        EXPECT_EQ(CBase64::Encode(bytes), text);
}

TEST(Models, AreToldByTheirSeries)
{
    using enum DeviceSeries;
    // Support and series are judged apart: DVRMVNE is supported but of no known series, while
    // NVR-MVNE-16A is the reverse. The series is found in any letter case.
    const struct {
        const char* model;
        bool exact;
        bool ignoringCase;
        DeviceSeries series;
    } cases[] = {
        {"DVR-MVLE-04A", true, true, Morvale},   {"DVR-MVNE-16A\r", true, true, Morvane},
        {"dvr-MVNE-16A", false, true, Morvane},  {"DVR-mvle-16A", false, true, Morvale},
        {"DVR-ABCD-16A", false, false, Unknown}, {"NVR-MVNE-16A", false, false, Morvane},
        {"DVRMVNE", true, true, Unknown},        {"MVNE", false, false, Morvane},
        {"-MVNE-16A", false, false, Unknown},    {"", false, false, Unknown},
    };
    for (const auto& [model, exact, ignoringCase, series] : cases) {
        EXPECT_EQ(IsSupportedModel(model, LetterCase::Exact), exact) << model;
        EXPECT_EQ(IsSupportedModel(model, LetterCase::Ignored), ignoringCase) << model;
        EXPECT_EQ(FindDeviceSeries(model), series) << model;
    }
}

TEST(EventTypes, KeepFilterBitsAndRecorderBitsApart)
{
    // The same event is 4 in a filter but 2 in a record, so a record with 4 must not match.
    EXPECT_EQ(EventTypeToFilterBit(kEventMotion), 4U);
    EXPECT_TRUE(RecordMatchesEventType(kEventMotion, 2));
    EXPECT_FALSE(RecordMatchesEventType(kEventMotion, 4));
    EXPECT_TRUE(RecordMatchesEventType(kEventVideoRecorded, 0x8000));
    EXPECT_FALSE(RecordMatchesEventType(kEventVideoRecorded, 0));
    EXPECT_FALSE(RecordMatchesEventType(kEventVideoRecorded, 0x10001));
}

TEST(EventTypes, AnUnsupportedOneSelectsNothing)
{
    // 2 lies between supported types and 25 just above the highest, so a mere range check would
    // not do.
    for (const int32_t type : {-1, 0, 2, 25}) {
        EXPECT_FALSE(IsSupportedEventType(type) || RecordMatchesEventType(type, 0xFFFF)) << type;
        EXPECT_EQ(EventTypeToFilterBit(type), 0U);
        EXPECT_EQ(CheckResultEventType(type), -1);
    }
    EXPECT_TRUE(IsSupportedEventType(24));
}

TEST(HostValues, AreInTheHostsForm)
{
    EXPECT_EQ(MapItemFlags(0b011), 18U);
    EXPECT_EQ(MapItemFlags(0b1101), 0x102U);
    EXPECT_FLOAT_EQ(ComputeStreamRate(10, 10, 20), 0.1F);
    // Both rates equal the third value over twice the product of the others: 20 / 200 is 0.1. Here
    // the product is 2^32, which would wrap to 0 in 32 bits.
    EXPECT_FLOAT_EQ(ComputeStreamRate(65536, 65536, 1U << 31), 0.25F);
    EXPECT_EQ(ComputeStreamRate(0, 10, 20), 0.0F);
    EXPECT_EQ(FormatMacAddress("00:1a:2b:3c:4d:5e"), "00-1a-2b-3c-4d-5e");
}

}  // namespace
}  // namespace tarsk
