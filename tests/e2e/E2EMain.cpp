#include <gtest/gtest.h>

#include "HeadlessHost.h"
#include "support/PrivateHome.h"

// A private HOME for the plug-in inside this test process; then the host's message thread.
int main (int argc, char** argv)
{
    PrivateHome home ("velk-e2e");
    if (! home.isValid())
        return 2;

    ::testing::InitGoogleTest (&argc, argv);
    velkhost::initialise();
    return RUN_ALL_TESTS();
}
