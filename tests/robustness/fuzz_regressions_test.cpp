// What the fuzz targets found, each as the smallest file that shows it.
#include <gtest/gtest.h>

#include "tests/support/fake_host.h"
#include "tests/support/sample_files.h"

namespace {

// An application extension whose first size byte is 0 holds nothing: that
// byte is its terminator. The walk of fltInfo once read the byte after it as
// a size byte and lost the pages behind, while deletion found them.
TEST(FuzzRegressions, AnEmptyApplicationExtensionEndsAtItsTerminator) {
    Bytes file = GifBuilder()
                     .header()
                     .screen(2, 2, 4)
                     .colorTable(4)
                     .byte(0x21)
                     .byte(0xFF)
                     .byte(0x00)
                     .image(2, 2, RampPixels(4, 4), 2)
                     .image(2, 2, RampPixels(4, 4), 2)
                     .trailer()
                     .build();
    MemoryFiles files;
    files.put("page.gif", file);
    HostFile info(files);
    ASSERT_EQ(info.describe(COUNT_ALL_PAGES), FLT_OK);
    EXPECT_EQ(info.cache.pageCount, 2);
    EXPECT_EQ(info.info.pageNumber, 2);

    DeletePageRequest request{};
    request.fileName = "page.gif";
    request.pageNumber = 2;
    request.threadSettings = files.settings();
    ASSERT_EQ(fltDeletePage(&request), FLT_OK);
    HostFile after(files);
    ASSERT_EQ(after.describe(COUNT_ALL_PAGES), FLT_OK);
    EXPECT_EQ(after.cache.pageCount, 1);
}

}  // namespace
