// The error dialog's text: the reporting step's message, the group's name without the blanks
// and the size of its label, and the system message of the code.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "install/state.h"
#include "install/transfer/report.h"
#include "platform/msgfile/msgfile.h"
#include "tests/support/testmachine.h"

namespace {

// A `code` of 0 stands for an error without a system message; the expected text then ends after
// the group's name with a full stop instead of a colon.
struct ReportCase {
    std::uint32_t text;
    int group;
    std::uint16_t code;
    const char* expected;
};

TEST(ErrorText, JoinsTheMessageTheGroupsNameAndTheSystemMessage) {
    brv::test::TestMachine m;
    // The SYS lines are looked up in this message file, so it must be on the machine before a text
    // is built.
    m.File("C:\\VYR\\QMS001.MSG", krn::msg::SystemMessageFile()).Open();
    // The group's name is cut out of its label, so the labels must be made first: "Sample Programs
    // (8.1MB)" gives "Sample Programs".
    for (int g = 0; g < GroupCount; ++g) MakeGroupLabel(g);
    const ReportCase cases[] = {
        {54, 0, 2,
         "An error occured while trying to execute the UNPACK utility for Sample Programs:\r\n"
         "SYS0002: The system cannot find the file specified."},
        {51, 2, 32,
         "An error occurred while transferring files for Development Tools:\r\n"
         "SYS0032: The process cannot access the file because it is being used by another process."},
        {52, 1, 0, "An error occurred while updating the CONFIG.SYS for Online Information.\r\n"},
    };
    for (const ReportCase& c : cases) {
        char out[ErrorTextSize];
        BuildErrorText(out, sizeof out, FindInstallText(c.text), c.group, c.code);
        EXPECT_STREQ(out, c.expected);
        // Two blanks or a bracket in the result would mean that part of the label's size had come
        // along.
        EXPECT_EQ(std::strstr(out, "  "), nullptr);
        EXPECT_EQ(std::strchr(out, '('), nullptr);
    }
}

TEST(ErrorText, StaysInsideItsBuffer) {
    brv::test::TestMachine m;
    m.File("C:\\VYR\\QMS001.MSG", krn::msg::SystemMessageFile()).Open();
    MakeGroupLabel(0);
    char out[64];
    std::memset(out, 'z', sizeof out);
    // The size passed is smaller than the real buffer, which leaves room to see an overrun: 39
    // characters and the zero fill bytes 0 to 39, and byte 40 must keep its z.
    BuildErrorText(out, 40, FindInstallText(51), 0, 32);
    EXPECT_EQ(std::strlen(out), 39u);
    EXPECT_EQ(out[40], 'z');
}

}  // namespace
