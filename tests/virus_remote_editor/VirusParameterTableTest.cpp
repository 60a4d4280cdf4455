// The parameter table and its map: spot rows whose wire addresses the synthesizer relies on, and
// the shape of the whole table.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "plugins/virus_remote_editor/VirusParameterTable.h"

namespace virus_remote_editor_test {
namespace {

// One expected table row. In the cases below, sysexNumber is 128 per page after 'A' plus the
// offset, and dumpPosition is 9 more: page 'C', offset 74 gives 2 * 128 + 74 = 330 and 339.
struct RowCase {
    int row;
    char page;
    int offset;
    const char* type;
    const char* name;
    int sysexNumber;
    int dumpPosition;
};

TEST(VirusRemoteEditorTable, SpotRowsCarryTheirWireAddresses)
{
    const RowCase cases[] = {
        {0, 'A', 5, "uint", "portamento", 5, 14},
        {1, 'A', 10, "int", "panorama", 10, 19},
        {8, 'A', 23, "uint", "osc2_pulse_witdh", 23, 32},
        {24, 'A', 40, "uint", "filter1_cutoff", 40, 49},
        {93, 'A', 119, "int", "delay_coloration", 119, 128},
        {94, 'B', 1, "uint", "arp_type", 129, 138},
        {137, 'B', 54, "int", "vel_map_filter1_env_amount", 182, 191},
        {190, 'B', 112, "char", "name0", 240, 249},
        {199, 'B', 121, "char", "name9", 249, 258},
        {202, 'B', 127, "uint", "selected_osc", 255, 264},
        {203, 'C', 1, "uint", "reverb_mode", 257, 266},
        {221, 'C', 24, "int", "freq_shifter_shape_right", 280, 289},
        {239, 'C', 74, "uint", "dist_tone", 330, 339},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row));
        const VirusParameter& p = virusParameters[c.row];
        EXPECT_EQ(p.page, c.page);
        EXPECT_EQ(p.offset, c.offset);
        EXPECT_STREQ(p.type, c.type);
        EXPECT_STREQ(p.name, c.name);
        EXPECT_EQ(p.sysexNumber(), c.sysexNumber);
        EXPECT_EQ(p.dumpPosition(), c.dumpPosition);
        const auto found = virusParameterMap.find(c.sysexNumber);
        // Fatal on purpose: a missing number yields end(), which the next line must not
        // dereference.
        ASSERT_NE(found, virusParameterMap.end());
        EXPECT_EQ(found->second, c.row);
    }
}

TEST(VirusRemoteEditorTable, PagesTypesAndNamesHaveTheirShape)
{
    int perPage[3] = {0, 0, 0};
    int uintRows = 0, intRows = 0, charRows = 0;
    std::set<std::string> names;
    std::set<int> numbers;
    // These starting values let the first row pass: it counts as a continuation of page 'A', and
    // even offset 0 is above -1.
    int previousPage = 'A', previousOffset = -1;
    for (int i = 0; i < remote_editor::kVirusParameterCount; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const VirusParameter& p = virusParameters[i];
        // Must stop the test on failure, because the page letter indexes the three-element perPage
        // next.
        ASSERT_TRUE(p.page >= 'A' && p.page <= 'C');
        ++perPage[p.page - 'A'];
        // Pages follow each other; within a page the offsets rise.
        ASSERT_GE(p.page, previousPage);
        // Offsets start over on a new page (row 93 is 'A' 119, row 94 is 'B' 1), so they are
        // compared within one page only. The strict comparison also rules out two rows sharing an
        // offset.
        if (p.page == previousPage) {
            EXPECT_GT(p.offset, previousOffset);
        }
        previousPage = p.page;
        previousOffset = p.offset;
        EXPECT_GE(p.offset, 0);
        // An offset of 128 would run into the next page's numbers: 'A' 128 would equal 'B' 0.
        EXPECT_LE(p.offset, 127);
        if (std::strcmp(p.type, "uint") == 0) {
            ++uintRows;
        } else if (std::strcmp(p.type, "int") == 0) {
            ++intRows;
        } else if (std::strcmp(p.type, "char") == 0) {
            ++charRows;
            // With the count of ten checked below, this makes rows 190 to 199 exactly the char
            // rows.
            EXPECT_TRUE(i >= 190 && i <= 199);
        } else {
            ADD_FAILURE() << "type " << p.type;
        }
        for (const char* c = p.name; *c; ++c)
            EXPECT_TRUE((*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '_') << p.name;
        names.insert(p.name);
        numbers.insert(p.sysexNumber());
    }
    // The page counts and the type counts each add up to 240. They also fix where pages begin: 'B'
    // at row 94, 'C' at row 94 + 109 = 203.
    EXPECT_EQ(perPage[0], 94);
    EXPECT_EQ(perPage[1], 109);
    EXPECT_EQ(perPage[2], 37);
    EXPECT_EQ(uintRows, 158);
    EXPECT_EQ(intRows, 72);
    EXPECT_EQ(charRows, 10);
    // A set drops duplicates, so a size of 240 means that no name or number occurs twice.
    EXPECT_EQ(names.size(), 240u);
    EXPECT_EQ(numbers.size(), 240u);
}

TEST(VirusRemoteEditorTable, MapHoldsEveryRowAndNothingElse)
{
    EXPECT_EQ(virusParameterMap.size(), 240u);
    // Addresses without a row, mostly at page edges: 127 is 'A' 127, 128 is 'B' 0, 256 is 'C' 0
    // and 383 is 'C' 127.
    for (int number : {0, 1, 128, 383, 127, 256})
        EXPECT_EQ(virusParameterMap.count(number), 0u) << number;
    // at() throws for a missing number. As the 240 row numbers are distinct, finding each one in a
    // map of 240 entries leaves no room for a stray key.
    for (int i = 0; i < remote_editor::kVirusParameterCount; ++i)
        EXPECT_EQ(virusParameterMap.at(virusParameters[i].sysexNumber()), i);
}

}  // namespace
}  // namespace virus_remote_editor_test
