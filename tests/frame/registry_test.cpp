#include <gtest/gtest.h>

#include "frame/thread_settings.h"

TEST(Registry, Starts) { EXPECT_GE(LiveRecordCount(), 0); }
