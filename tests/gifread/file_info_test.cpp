#include <gtest/gtest.h>

#include "tests/support/fake_host.h"
#include "tests/support/gif_builder.h"

TEST(FileInfo, DescribesOneImage) {
    MemoryFiles files;
    files.put("page.gif", GifBuilder().header().screen(4, 2, 256).colorTable(256).image(4, 2, Bytes(8, 1)).trailer().build());
    HostFile file(files);
    EXPECT_EQ(file.describe(1), FLT_OK);
    EXPECT_EQ(file.info.pageNumber, 1);
    EXPECT_EQ(file.info.width, 4);
}
