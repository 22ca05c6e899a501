// The machine identifier: adapter choice and disk identity from a sysfs-shaped
// fixture folder, and the identifier file in both formats and both places.

#include "ServiceProcess.h"
#include "service/SeqIDGen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

using service::CHardwareIdentity;
using service::CSeqIDGen;
using service::MachineId;
using service::Md5Of;
using svtest::ReadText;
using svtest::TempFolder;
using svtest::WriteText;

namespace fs = std::filesystem;

namespace {

// Builds /sys-shaped trees: class/net/<name>/{address,type,device,wireless}
// and block/<name>/device/{serial,model,rev}.
class FakeSys {
public:
    // Root of the fake tree; CHardwareIdentity receives the same root in place of /sys.
    explicit FakeSys(const std::string& root) : m_root(root) {}

    // Where an adapter's device link points; None creates no link at all.
    enum class Bus { None, Pci, Usb };

    // address and type end in a newline, as sysfs files do. The steps below use type 1 for the
    // Ethernet adapters.
    void Adapter(const std::string& name, const std::string& address, int type, Bus bus, bool wireless = false)
    {
        const std::string dir = m_root + "/class/net/" + name;
        WriteText(dir + "/address", address + "\n");
        WriteText(dir + "/type", std::to_string(type) + "\n");
        if (bus != Bus::None) {
            // The device folder name ends with the adapter name; for example, e0eth on PCI gives
            // <root>/devices/pci0000:00/0000:00:0e0eth.
            const std::string device = m_root + (bus == Bus::Pci ? "/devices/pci0000:00/0000:00:0" : "/devices/usb1/1-") +
                                       name;
            fs::create_directories(device);
            fs::create_directory_symlink(device, dir + "/device");
        }
        // A wireless subfolder is the only mark of a wireless adapter here.
        if (wireless)
            fs::create_directories(dir + "/wireless");
    }

    // An empty argument skips writing that file, so a disk can lack serial, model or rev entirely.
    void Disk(const std::string& name, const std::string& serial, const std::string& model, const std::string& rev)
    {
        const std::string dir = m_root + "/block/" + name + "/device";
        fs::create_directories(dir);
        if (!serial.empty())
            WriteText(dir + "/serial", serial);
        if (!model.empty())
            WriteText(dir + "/model", model);
        if (!rev.empty())
            WriteText(dir + "/rev", rev);
    }

    // remove_all deletes the adapter folder and its device link, but the link's target under
    // devices stays.
    void RemoveAdapter(const std::string& name) { fs::remove_all(m_root + "/class/net/" + name); }
    void RemoveDisk(const std::string& name) { fs::remove_all(m_root + "/block/" + name); }

private:
    std::string m_root;
};

// Two lowercase hex digits per byte, so 0xde becomes "de". The buffer of 3 leaves room for
// snprintf's terminator.
std::string Hex(const MachineId& id)
{
    std::string text;
    char byte[3];
    for (uint8_t b : id) {
        std::snprintf(byte, sizeof(byte), "%02x", b);
        text += byte;
    }
    return text;
}

// Format 1 is 20 bytes (a 4-byte format word plus the 16-byte id), and format 2 adds two 16-byte
// hashes, 52 bytes in all.
std::string FileBytes(uint32_t format, const MachineId& id, const MachineId& adapterHash, const MachineId& diskHash)
{
    std::string bytes(reinterpret_cast<const char*>(&format), 4); // little-endian host
    bytes.append(reinterpret_cast<const char*>(id.data()), 16);
    if (format == 2) {
        bytes.append(reinterpret_cast<const char*>(adapterHash.data()), 16);
        bytes.append(reinterpret_cast<const char*>(diskHash.data()), 16);
    }
    return bytes;
}

// Takes bytes 4 to 19, the id after the format word; a file under 20 bytes gives a
// value-initialized id.
MachineId StoredId(const std::string& path)
{
    const std::string bytes = ReadText(path);
    MachineId id{};
    if (bytes.size() >= 20)
        std::memcpy(id.data(), bytes.data() + 4, 16);
    return id;
}

class SeqIDGenTest : public ::testing::Test {
protected:
    // m_root is declared before m_sys, so it already exists when m_sys takes its path.
    SeqIDGenTest() : m_sys(m_root / "sys") {}

    // A new CSeqIDGen for each call, so each call reads the files and the fake tree again, as a
    // new run would.
    MachineId FreshId()
    {
        CSeqIDGen gen({m_root / "sys", Primary(), Secondary()});
        MachineId id{};
        EXPECT_TRUE(gen.GetId(id));
        return id;
    }
    std::string Primary() const { return m_root / "common/Global.db"; }
    std::string Secondary() const { return m_root / "roaming/Global.db"; }

    TempFolder m_root;
    FakeSys m_sys;
};

// A fixed id that cannot come from the fake hardware, used to tell a kept stored id from a
// recomputed one.
const MachineId kOldId = {0xde, 0xad, 0xbe, 0xef, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

} // namespace

// The steps add up: each one adds an adapter to the same tree, and a new CHardwareIdentity reads
// it again. The a0, b0 and later name prefixes fix the order of the walk.
TEST_F(SeqIDGenTest, AdapterChoiceFollowsTheRanks)
{
    struct Step {
        const char* what;
        std::function<void(FakeSys&)> add;
        const char* expected;
    };
    // Adapters are walked by name; the first non-zero address is taken, and only
    // an Ethernet or PPP adapter of a strictly better rank replaces it.
    const Step steps[] = {
        {"nothing at all gives the fixed address", [](FakeSys&) {}, "1a2b3c4d5e6f"},
        {"loopback's zero address is passed over",
         [](FakeSys& s) { s.Adapter("lo", "00:00:00:00:00:00", 772, FakeSys::Bus::None); }, "1a2b3c4d5e6f"},
        {"a wireless adapter first in the list is taken",
         [](FakeSys& s) { s.Adapter("a0wlan", "aa:00:00:00:00:01", 1, FakeSys::Bus::Pci, true); }, "aa0000000001"},
        {"a virtual adapter does not replace it",
         [](FakeSys& s) { s.Adapter("b0docker", "02:42:00:00:00:02", 1, FakeSys::Bus::None); }, "aa0000000001"},
        {"a USB wired adapter (rank 2) does not beat wireless (rank 1)",
         [](FakeSys& s) { s.Adapter("c0usb", "cc:00:00:00:00:03", 1, FakeSys::Bus::Usb); }, "aa0000000001"},
        {"a non-Ethernet PCI device does not replace it",
         [](FakeSys& s) { s.Adapter("d0ib", "dd:00:00:00:00:04", 32, FakeSys::Bus::Pci); }, "aa0000000001"},
        {"a later PCI Ethernet adapter replaces it",
         [](FakeSys& s) { s.Adapter("e0eth", "Ee:00:00:00:00:05", 1, FakeSys::Bus::Pci); }, "ee0000000005"},
        {"an equal rank later on does not",
         [](FakeSys& s) { s.Adapter("f0eth", "ff:00:00:00:00:06", 1, FakeSys::Bus::Pci); }, "ee0000000005"},
    };
    for (const Step& step : steps) {
        step.add(m_sys);
        const CHardwareIdentity hardware(m_root / "sys");
        EXPECT_EQ(step.expected, CHardwareIdentity::AdapterText(hardware.AdapterAddress())) << step.what;
    }
}

TEST_F(SeqIDGenTest, DiskIdentityIsTheFirstDiskThatAnswers)
{
    const CHardwareIdentity hardware(m_root / "sys");
    EXPECT_FALSE(hardware.Disk().has_value());

    // loop0 has all three values and is still passed over. sda answers nothing, and sdb's trailing
    // spaces and newlines are trimmed. sdc comes too late.
    m_sys.Disk("loop0", "LOOPSERIAL", "loop", "1");
    m_sys.Disk("sda", "", "", "");           // answers nothing
    m_sys.Disk("sdb", "WD-123  \n", "WDC WD10  \n", "01.0  \n");
    m_sys.Disk("sdc", "OTHER", "OTHER", "2");
    const auto disk = hardware.Disk();
    ASSERT_TRUE(disk.has_value());
    EXPECT_EQ("WD-123", disk->serial);
    EXPECT_EQ("WDC WD10", disk->model);
    EXPECT_EQ("01.0", disk->revision);

    // Serial, model, revision and adapter text are joined with '#' and end with the fixed suffix;
    // without a disk only the adapter text and the suffix remain.
    EXPECT_EQ("WD-123#WDC WD10#01.0#aa0000000001#QXV", CSeqIDGen::IdentityText(disk, "aa0000000001"));
    EXPECT_EQ("aa0000000001#QXV", CSeqIDGen::IdentityText(std::nullopt, "aa0000000001"));
}

TEST_F(SeqIDGenTest, NewIdentifierIsTheMd5OfTheIdentityTextAndIsStored)
{
    m_sys.Adapter("eth0", "1a:2b:3c:00:00:01", 1, FakeSys::Bus::Pci);
    m_sys.Disk("sda", "S1", "M1", "R1");
    const MachineId id = FreshId();
    EXPECT_EQ(Md5Of("S1#M1#R1#1a2b3c000001#QXV"), id);
    // Known MD5 value of that text, so the hash itself is pinned too.
    EXPECT_EQ(Hex(Md5Of("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(MachineId{}, Md5Of(""));

    const std::string stored = ReadText(Primary());
    // 52 = 4 + 3 * 16, the format 2 layout. The adapter hash is taken over the adapter text and
    // the disk hash over the serial alone.
    ASSERT_EQ(52u, stored.size());
    EXPECT_EQ(FileBytes(2, id, Md5Of("1a2b3c000001"), Md5Of("S1")), stored);

    CSeqIDGen gen({m_root / "sys", Primary(), Secondary()});
    wchar_t text[33];
    // Room for 32 hex digits plus the terminator is needed, so a buffer of 32 is refused and 33 is
    // accepted.
    EXPECT_FALSE(gen.GetIdString(text, 32));
    ASSERT_TRUE(gen.GetIdString(text, 33));
    const std::string hex = Hex(id);
    EXPECT_EQ(std::wstring(text), std::wstring(hex.begin(), hex.end()));
    platform::BYTE bytes[16];
    EXPECT_FALSE(gen.GetIdBytes(bytes, 15));
    ASSERT_TRUE(gen.GetIdBytes(bytes, 16));
    EXPECT_EQ(0, std::memcmp(bytes, id.data(), 16));
}

// A stored id is kept while either its adapter hash or its disk hash still matches the hardware,
// and replaced when both differ.
TEST_F(SeqIDGenTest, StoredIdentifierSurvivesOneHardwareChangeNotTwo)
{
    m_sys.Adapter("eth0", "1a:2b:3c:00:00:01", 1, FakeSys::Bus::Pci);
    m_sys.Disk("sda", "S1", "M1", "R1");
    WriteText(Primary(), FileBytes(2, kOldId, Md5Of("1a2b3c000001"), Md5Of("S1")));
    EXPECT_EQ(kOldId, FreshId());

    // New adapter, same disk: kept.
    m_sys.RemoveAdapter("eth0");
    m_sys.Adapter("eth1", "1a:2b:3c:00:00:02", 1, FakeSys::Bus::Pci);
    // The stored disk hash still matches S1, so the changed adapter alone is not enough.
    EXPECT_EQ(kOldId, FreshId());

    // Back to the old adapter, new disk: kept (the file was not rewritten).
    m_sys.RemoveAdapter("eth1");
    m_sys.Adapter("eth0", "1a:2b:3c:00:00:01", 1, FakeSys::Bus::Pci);
    m_sys.RemoveDisk("sda");
    m_sys.Disk("sda", "S2", "M2", "R2");
    EXPECT_EQ(kOldId, FreshId());

    // Both replaced: a new identifier, written over the file.
    m_sys.RemoveAdapter("eth0");
    m_sys.Adapter("eth2", "1a:2b:3c:00:00:03", 1, FakeSys::Bus::Pci);
    // Neither stored hash matches now, so the id is computed again from S2 and eth2 and written
    // over the file.
    const MachineId fresh = FreshId();
    EXPECT_EQ(Md5Of("S2#M2#R2#1a2b3c000003#QXV"), fresh);
    EXPECT_EQ(fresh, StoredId(Primary()));
}

TEST_F(SeqIDGenTest, OldFormatIsAcceptedAndRewritten)
{
    m_sys.Adapter("eth0", "1a:2b:3c:00:00:01", 1, FakeSys::Bus::Pci);
    WriteText(Primary(), FileBytes(1, kOldId, {}, {}));
    EXPECT_EQ(kOldId, FreshId());
    // A format 1 file keeps its id but is rewritten as format 2. With no disk present, the disk
    // hash is Md5Of("").
    EXPECT_EQ(FileBytes(2, kOldId, Md5Of("1a2b3c000001"), Md5Of("")), ReadText(Primary()));
}

TEST_F(SeqIDGenTest, UnusableFilesAreRecomputed)
{
    m_sys.Adapter("eth0", "1a:2b:3c:00:00:01", 1, FakeSys::Bus::Pci);
    const MachineId computed = Md5Of("1a2b3c000001#QXV");
    const std::string files[] = {
        "short",                                          // under 20 bytes
        FileBytes(3, kOldId, {}, {}) + std::string(32, 0), // unknown format
        FileBytes(2, kOldId, {}, {}).substr(0, 40),       // format 2 cut short
    };
    for (const std::string& bytes : files) {
        WriteText(Primary(), bytes);
        EXPECT_EQ(computed, FreshId());
        EXPECT_EQ(52u, ReadText(Primary()).size());
    }
}

TEST_F(SeqIDGenTest, SecondaryFileMovesToThePrimaryPlace)
{
    m_sys.Adapter("eth0", "1a:2b:3c:00:00:01", 1, FakeSys::Bus::Pci);
    WriteText(Secondary(), FileBytes(2, kOldId, Md5Of("1a2b3c000001"), {}));
    // The test creates the primary's folder before the run.
    fs::create_directories(m_root / "common");

    // The move happens, the identifier is computed anew in that run.
    const MachineId first = FreshId();
    // Even though the secondary file's adapter hash matches, the id is computed anew instead of
    // taking kOldId.
    EXPECT_EQ(Md5Of("1a2b3c000001#QXV"), first);
    EXPECT_FALSE(fs::exists(Secondary()));
    EXPECT_EQ(first, StoredId(Primary()));
}

TEST_F(SeqIDGenTest, SecondaryPlaceIsUsedWhenThePrimaryCannotBeWritten)
{
    m_sys.Adapter("eth0", "1a:2b:3c:00:00:01", 1, FakeSys::Bus::Pci);
    WriteText(m_root / "plain-file", "a file, not a folder");
    // The primary path lies under a regular file, so it cannot be created and the secondary place
    // takes the file.
    CSeqIDGen gen({m_root / "sys", m_root / "plain-file/Global.db", Secondary()});
    MachineId id{};
    ASSERT_TRUE(gen.GetId(id));
    EXPECT_EQ(id, StoredId(Secondary()));

    // Neither writable: the identifier still comes, the same on the next run.
    CSeqIDGen nowhere({m_root / "sys", "", ""});
    MachineId again{};
    ASSERT_TRUE(nowhere.GetId(again));
    EXPECT_EQ(id, again);
}
