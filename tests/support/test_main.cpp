#include <objbase.h>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "utility/log.h"

int main(int argc, char** argv) {
    // A crash ends the program at once, no debugger or error box holding it
    // open; the programs the tests start inherit this.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    CoInitialize(nullptr);
    // As at start-up: the standard sink and the dispatcher on this thread.
    utility::initialize();
    testing::InitGoogleTest(&argc, argv);
    // Every wait of a test is bounded; this bounds a call that never returns
    // (a stuck test ends within about 90 s with what it was doing).
    testing_support::startWatchdog(80000);
    return RUN_ALL_TESTS();
}
