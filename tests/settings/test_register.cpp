// CRegister on the per-user INI store: value semantics, robustness, atomic writes.
#include "settings/Register.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using sw::settings::CRegister;
using sw::settings::RegRoot;

namespace {

constexpr auto kHklm = RegRoot::LocalMachine;
const QString kSection = QStringLiteral("Software\\Orvane Sonwright\\Settings");

// Every test gets its own folder. The store path lies two folders below it, and these are not
// created here, so the first save has to make them.
class Register : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString storePath() const { return dir.filePath(QStringLiteral("cfg/Sonwright/Sonwright.ini")); }
    // Gives an empty array when the file can't be opened, so a missing store and an empty one look
    // alike to the caller.
    QByteArray fileBytes() const
    {
        QFile f(storePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Writes the file behind the register's back to plant damaged content. The folders are made
    // first because QFile::open() does not create them.
    void writeStore(const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(storePath()).absolutePath());
        QFile f(storePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QTemporaryDir dir;
    // Initialised from storePath(), which reads dir, so dir must stay declared above this member.
    CRegister reg{storePath()};
};

} // namespace

TEST_F(Register, DefaultPathFollowsXdgConfigHome)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    EXPECT_EQ(CRegister().storePath(), dir.path() + "/Sonwright/Sonwright.ini");
    // The XDG base directory rules say a relative path is to be ignored, so the result is the same
    // as with the variable unset.
    qputenv("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_EQ(CRegister().storePath(), QDir::homePath() + "/.config/Sonwright/Sonwright.ini");
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(sw::settings::defaultStorePath(),
              QDir::homePath() + "/.config/Sonwright/Sonwright.ini");
    // A null array means the variable was not set at the start; the qunsetenv above has then
    // already restored that state.
    if (!saved.isNull())
        qputenv("XDG_CONFIG_HOME", saved);
}

TEST_F(Register, MissingStoreGivesDefaults)
{
    EXPECT_EQ(reg.REGGetSetting(kHklm, kSection, "optFileFormat", "2"), "2");
    // Reading must not create the store as a side effect.
    EXPECT_FALSE(QFile::exists(storePath()));
    EXPECT_FALSE(reg.REGDeleteSetting(kHklm, kSection, "optFileFormat"));
    // An empty value name stands for the whole section, which does not exist yet either.
    EXPECT_FALSE(reg.REGDeleteSetting(kHklm, kSection, ""));
}

TEST_F(Register, SavedValuesReadBack)
{
    // Outer spaces and quote marks are part of a value, so the store may neither trim nor unquote
    // in a way that loses them. The default "d" matches none of these, so an equal result must
    // come from the file.
    const QStringList values = {"3", "True", "/home/u/Converted Files", " padded ", "\"q\"",
                                QString::fromUtf8("/tmp/Müller/日本/")};
    for (const QString& v : values) {
        ASSERT_TRUE(reg.REGSaveSetting(kHklm, kSection, "txtOutPath", v));
        EXPECT_EQ(reg.REGGetSetting(kHklm, kSection, "txtOutPath", "d"), v);
    }
    // The key path is written as it is, backslashes and all.
    EXPECT_TRUE(fileBytes().contains("[Software\\Orvane Sonwright\\Settings]\n"));
}

TEST_F(Register, ValueNamesIgnoreCase)
{
    ASSERT_TRUE(reg.REGSaveSetting(kHklm, kSection, "cmbOGGvBitrate", "4"));
    EXPECT_EQ(reg.REGGetSetting(kHklm, kSection, "cmbOGGVBitrate", "6"), "4");
    // A save in another case must replace the line and not add a second one: the file then holds a
    // single "=5" and the name once, whatever its spelling.
    ASSERT_TRUE(reg.REGSaveSetting(kHklm, kSection, "CMBOGGVBITRATE", "5"));
    EXPECT_EQ(reg.REGGetSetting(kHklm, kSection, "cmbOGGvBitrate", "6"), "5");
    EXPECT_EQ(fileBytes().count("=5"), 1);
    EXPECT_EQ(fileBytes().toLower().count("cmboggvbitrate"), 1);
    // Key paths too, as registry key names.
    EXPECT_EQ(reg.REGGetSetting(kHklm, kSection.toUpper(), "cmbOGGVBitrate", "6"), "5");
}

TEST_F(Register, SectionLosesOneLeadingAndOneTrailingBackslash)
{
    ASSERT_TRUE(reg.REGSaveSetting(kHklm, "\\" + kSection + "\\", "a", "1"));
    EXPECT_EQ(reg.REGGetSetting(kHklm, kSection, "a", "0"), "1");
    EXPECT_EQ(reg.REGGetSetting(kHklm, "\\" + kSection, "a", "0"), "1");
    // Of two leading backslashes only one is dropped. The rest names a different key, so the
    // default comes back.
    EXPECT_EQ(reg.REGGetSetting(kHklm, "\\\\" + kSection, "a", "0"), "0");
    EXPECT_EQ(CRegister::normaliseSection("\\\\A\\\\"), "\\A\\");
    EXPECT_EQ(CRegister::normaliseSection("A"), "A");
}

TEST_F(Register, StarIsTheUnnamedValue)
{
    ASSERT_TRUE(reg.REGSaveSetting(kHklm, kSection, "*", "unnamed"));
    ASSERT_TRUE(reg.REGSaveSetting(kHklm, kSection, "named", "n"));
    EXPECT_EQ(reg.REGGetSetting(kHklm, kSection, "*", "d"), "unnamed");
    // "*" removes just the unnamed value. An empty name would remove the whole key, and "named"
    // with it.
    EXPECT_TRUE(reg.REGDeleteSetting(kHklm, kSection, "*"));
    EXPECT_EQ(reg.REGGetSetting(kHklm, kSection, "*", "d"), "d");
    EXPECT_EQ(reg.REGGetSetting(kHklm, kSection, "named", "d"), "n");
}

TEST_F(Register, EmptyStoredValueGivesTheDefault)
{
    // The save itself succeeds, but on reading, an empty value counts the same as a missing one.
    ASSERT_TRUE(reg.REGSaveSetting(kHklm, kSection, "txtOutPath", ""));
    EXPECT_EQ(reg.REGGetSetting(kHklm, kSection, "txtOutPath", "/home/x/Converted Files"),
              "/home/x/Converted Files");
}

TEST_F(Register, DeleteValueAndSection)
{
    ASSERT_TRUE(reg.REGSaveSettings(kHklm, kSection, {{"a", "1"}, {"b", "2"}}));
    ASSERT_TRUE(reg.REGSaveSetting(RegRoot::CurrentUser, "Language", "Name", "Deutsch.ini"));
    // The value was saved as "a"; deleting ignores case as reading does. The second attempt finds
    // nothing and reports false.
    EXPECT_TRUE(reg.REGDeleteSetting(kHklm, kSection, "A"));
    EXPECT_FALSE(reg.REGDeleteSetting(kHklm, kSection, "A"));
    EXPECT_EQ(reg.REGGetSetting(kHklm, kSection, "b", "0"), "2");

    // The whole key goes; other keys stay.
    EXPECT_TRUE(reg.REGDeleteSetting(kHklm, kSection, ""));
    EXPECT_EQ(reg.REGGetSetting(kHklm, kSection, "b", "0"), "0");
    EXPECT_FALSE(reg.REGDeleteSetting(kHklm, kSection, ""));
    EXPECT_EQ(reg.REGGetSetting(RegRoot::CurrentUser, "Language", "Name", ""), "Deutsch.ini");
}

TEST_F(Register, KeyWithSubKeysIsNotDeleted)
{
    ASSERT_TRUE(reg.REGSaveSetting(kHklm, "Software\\Orvane Sonwright", "a", "1"));
    ASSERT_TRUE(reg.REGSaveSetting(kHklm, kSection, "b", "2"));
    // kSection lies below this key. As in the Windows registry, a key that still has sub-keys is
    // refused, and its own values stay.
    EXPECT_FALSE(reg.REGDeleteSetting(kHklm, "Software\\Orvane Sonwright", ""));
    EXPECT_EQ(reg.REGGetSetting(kHklm, "Software\\Orvane Sonwright", "a", "0"), "1");
}

TEST_F(Register, TextThatCannotBeKeptIsRefusedWithoutHarm)
{
    ASSERT_TRUE(reg.REGSaveSetting(kHklm, kSection, "txtOutPath", "/good"));
    const QByteArray before = fileBytes();
    // Written out as it is, the line breaks would end the value and let the rest be read as a new
    // section and a new setting.
    EXPECT_FALSE(reg.REGSaveSetting(kHklm, kSection, "txtOutPath", "/bad\n[Evil]\nx=1"));
    EXPECT_EQ(fileBytes(), before);
    // In a batch, the rest is still stored.
    EXPECT_FALSE(reg.REGSaveSettings(kHklm, kSection, {{"txtOutPath", "a\rb"}, {"other", "7"}}));
    EXPECT_EQ(reg.REGGetSetting(kHklm, kSection, "txtOutPath", "d"), "/good");
    EXPECT_EQ(reg.REGGetSetting(kHklm, kSection, "other", "d"), "7");
}

TEST_F(Register, DamagedStoresGiveDefaultsAndCanBeWrittenAgain)
{
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator rng(77);
    QByteArray random(100000, Qt::Uninitialized);
    for (char& b : random)
        b = static_cast<char>(rng.bounded(256));
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"random bytes", random},
        {"half-written header", "[Software\\Orvane Sonw"},
        {"every line malformed", "Software\\Orvane Sonwright\\Settings]\nsliderWMA 80\n=80\n"},
        {"NUL-filled", QByteArray(4096, '\0')},
    };
    for (const auto& [what, bytes] : cases) {
        writeStore(bytes);
        // The previous round left 70 in the store, and the file was replaced since, so this also
        // shows that the register reads the file anew and does not answer from memory.
        EXPECT_EQ(reg.REGGetSetting(kHklm, kSection, "sliderWMA", "50"), "50") << what;
        EXPECT_TRUE(reg.REGSaveSetting(kHklm, kSection, "sliderWMA", "70")) << what;
        EXPECT_EQ(reg.REGGetSetting(kHklm, kSection, "sliderWMA", "50"), "70") << what;
    }
}

TEST_F(Register, TruncatedStoreKeepsItsWholeLines)
{
    // The text stops inside a name, before any "=", so that last line gives no value while the
    // complete one above it still counts.
    writeStore("[Software\\Orvane Sonwright\\Settings]\noptFileFormat=3\nsliderW");
    EXPECT_EQ(reg.REGGetSetting(kHklm, kSection, "optFileFormat", "2"), "3");
    EXPECT_EQ(reg.REGGetSetting(kHklm, kSection, "sliderWMA", "50"), "50");
}

TEST_F(Register, HugeStoreIsReadOnlyUpToTheCap)
{
    QDir().mkpath(QFileInfo(storePath()).absolutePath());
    QFile f(storePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Software\\Orvane Sonwright\\Settings]\nsliderWMA=80\n");
    // 5 + 1018 + 1 = 1024 bytes a line, so the 50 * 1024 lines below add up to 50 MiB between the
    // two real settings.
    const QByteArray filler = "junk=" + QByteArray(1018, 'j') + '\n';
    for (int i = 0; i < 50 * 1024; ++i)
        f.write(filler);
    f.write("sliderOGG=9\n");
    f.close();
    EXPECT_EQ(reg.REGGetSetting(kHklm, kSection, "sliderWMA", "50"), "80");
    // The last line lies beyond the part that is read, so the default 3 is returned and not the
    // stored 9.
    EXPECT_EQ(reg.REGGetSetting(kHklm, kSection, "sliderOGG", "3"), "3");
}

TEST_F(Register, SaveLeavesNoTemporaryFileBehind)
{
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(reg.REGSaveSetting(kHklm, kSection, "n", QString::number(i)));
    // Hidden entries and folders are listed too, so a leftover whose name starts with a dot would
    // also be seen.
    const QStringList entries =
        QDir(QFileInfo(storePath()).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden |
                                                              QDir::NoDotAndDotDot);
    EXPECT_EQ(entries, QStringList{"Sonwright.ini"});
}

TEST_F(Register, InterruptedWriteKeepsTheOldStore)
{
    ASSERT_TRUE(reg.REGSaveSetting(kHklm, kSection, "txtOutPath", "/kept"));
    const QByteArray before = fileBytes();

    // A file size limit makes the write fail part-way, as a full disk would (and unlike
    // permissions, it holds for root too).
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. With the signal ignored, the write fails with an error
    // that the register can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, because an ordinary process could not raise a lowered hard
    // limit again. 4096 bytes hold the small store but not the value of 100000 characters.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked only after the limit and the handler are back; a failing
    // assertion in between could leave the whole test process restricted.
    const bool saved = reg.REGSaveSetting(kHklm, kSection, "txtOutPath", QString(100000, u'x'));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(reg.REGGetSetting(kHklm, kSection, "txtOutPath", "d"), "/kept");
    // The partly written temporary file must be gone as well, with only the old store left in the
    // folder.
    const QStringList entries =
        QDir(QFileInfo(storePath()).absolutePath()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(entries, QStringList{"Sonwright.ini"});
}

TEST_F(Register, UnwritableFolderFailsWithoutTouchingTheStore)
{
    // The store's folder path is taken by a file, so no temporary file can be made beside it.
    const QString blocked = dir.filePath("blocked");
    {
        // The inner block closes the file, so its text is on disk before the register tries to use
        // the path.
        QFile f(blocked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a folder");
    }
    const CRegister broken(blocked + "/Sonwright.ini");
    EXPECT_FALSE(broken.REGSaveSetting(kHklm, kSection, "a", "1"));
    EXPECT_EQ(broken.REGGetSetting(kHklm, kSection, "a", "0"), "0");
    QFile f(blocked);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "not a folder");
}
