#include <objbase.h>

#include <gtest/gtest.h>

#include "utility/log.h"

int main(int argc, char** argv) {
    CoInitialize(nullptr);
    // As at start-up: the standard sink and the dispatcher on this thread.
    utility::initialize();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
