// The main of every test program. A run in which every test was skipped, or
// none was there to run (a group that this build leaves out), exits with
// GIFFLT_TESTS_SKIPPED, the code the build tells CTest means skipped: a group
// that needs the corpus or giflib never shows as passed without them.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    if (result != 0) return result;
    const testing::UnitTest* unit = testing::UnitTest::GetInstance();
    return unit->skipped_test_count() == unit->test_to_run_count() ? GIFFLT_TESTS_SKIPPED : 0;
}
