// The in-memory stream behind the inspection protocol: growth steps, reading
// and overwriting at the position, and the little-endian helpers.

#include "ui/CMemFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using minilib::CMemFile;

namespace {

TEST(MemFileTest, WritesGrowByWhatIsMissingButAtLeast1024Bytes)
{
    CMemFile file;
    EXPECT_EQ(0u, file.Capacity());
    const std::vector<char> big(2000, 'x');
    struct Step {
        size_t count;
        size_t capacity;
        size_t size;
    } steps[] = {{1, 1024, 1}, {2000, 2048, 2001}, {47, 2048, 2048}, {1, 3072, 2049}, {5000, 7049, 7049}};
    const std::vector<char> huge(5000, 'y');
    for (const Step& s : steps) {
        // Counts above 2000 use the larger buffer, so no write reads past its source.
        EXPECT_EQ(int(s.count), file.Write(s.count > 2000 ? huge.data() : big.data(), int(s.count)));
        EXPECT_EQ(s.capacity, file.Capacity()) << "after " << s.count;
        EXPECT_EQ(s.size, file.Size()) << "after " << s.count;
        EXPECT_EQ(s.size, file.Position());
    }
    // A zero or negative count writes nothing, returns 0 and leaves the size as it was.
    EXPECT_EQ(0, file.Write(big.data(), 0));
    EXPECT_EQ(0, file.Write(big.data(), -3));
    EXPECT_EQ(7049u, file.Size());
}

TEST(MemFileTest, ReadAndOverwriteWorkAtThePosition)
{
    CMemFile file;
    file.Write("abcdef", 6);
    file.Seek(2);
    file.Write("XY", 2);   // inside the data: the size stays
    EXPECT_EQ(6u, file.Size());
    EXPECT_EQ(4u, file.Position());
    file.Seek(0);
    char out[16] = {};
    EXPECT_EQ(6, file.Read(out, 16));   // only what there is
    EXPECT_EQ("abXYef", std::string(out, 6));
    EXPECT_EQ(0, file.Read(out, 4));    // at the end
    // A seek past the end stops at the size, so the next write appends.
    file.Seek(100);
    EXPECT_EQ(6u, file.Position());
    file.Write("gh", 2);                // appending at the end
    EXPECT_EQ("abXYefgh", std::string(reinterpret_cast<const char*>(file.Data()), file.Size()));

    CMemFile moved(std::move(file));
    EXPECT_EQ(8u, moved.Size());
    EXPECT_EQ(nullptr, file.Data());   // the moved-from stream is empty
    EXPECT_EQ(0u, file.Size());
}

TEST(MemFileTest, IntegersAndTextAreLittleEndianUtf16)
{
    CMemFile file;
    // The writes follow one another with no padding, so the expected bytes are in write order.
    file.WriteUInt16(0x0102);
    file.WriteUInt32(0x03040506);
    file.WriteInt32(-2);
    file.WriteWideText(L"A中\U0001F600");
    const std::vector<uint8_t> bytes(file.Data(), file.Data() + file.Size());
    const std::vector<uint8_t> expected = {0x02, 0x01, 0x06, 0x05, 0x04, 0x03, 0xFE, 0xFF, 0xFF, 0xFF,
                                           4,    0,    0,    0,    0x41, 0x00, 0x2D, 0x4E, 0x3D, 0xD8, 0x00, 0xDE};
    EXPECT_EQ(expected, bytes);
}

} // namespace
