// main() for editor test binaries: GoogleTest with a private Xvfb around the whole run.
#include <gtest/gtest.h>

#include "tests/host/x11/XvfbServer.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new host_test::x11::XvfbEnvironment);
    return RUN_ALL_TESTS();
}
