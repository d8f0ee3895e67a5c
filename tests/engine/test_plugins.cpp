// Plug-in names gate their formats: before a plug-in is loaded its formats do not open.
#include "EngineTestUtil.h"
#include "engine/Plugins.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

using namespace enginetest;

namespace {

// The program's one plug-in list names only families the engine knows, each once.
TEST(Plugins, EveryListedPluginNamesItsOwnFamily)
{
    // insert() reports false in .second when the handle is already there, so two names that map to
    // one handle fail here.
    std::set<HPLUGIN> seen;
    for (const char* name : sw::engine::kDecodingPlugins) {
        const HPLUGIN handle = sw::engine::pluginHandleForName(name);
        EXPECT_NE(handle, 0u) << name;
        EXPECT_TRUE(seen.insert(handle).second) << name;
    }
}

TEST(Plugins, FormatsOpenOnlyAfterTheirPluginIsLoaded)
{
    QTemporaryDir dir;
    struct Case {
        const char* plugin;
        const char* file;
        QStringList args;
    };
    // The order matters: the last loop loads the plug-ins in this order. a.m4a comes before
    // a.alac, so the AAC plug-in is shown not to open ALAC audio.
    const QList<Case> cases{
        {"bassflac.dll", "a.flac", {}},
        {"basswma.dll", "a.wma", {"-c:a", "wmav2"}},
        {"bass_aac.dll", "a.m4a", {"-c:a", "aac"}},
        {"bass_ac3.dll", "a.ac3", {}},
        {"bass_alac.dll", "a.alac", {"-c:a", "alac", "-f", "mp4"}},
        {"bass_tta.dll", "a.tta", {}},
        {"basswv.dll", "a.wv", {}},
        {"bass_adx.dll", "a.adx", {}},
        {"bass_spx.dll", "a.spx", {"-ar", "16000", "-c:a", "libspeex"}},
        {"bassopus.dll", "a.opus", {"-c:a", "libopus"}},
    };
    const QString wav = dir.filePath("a.wav");
    const QString mp3 = dir.filePath("a.mp3");
    // A missing input would also give a zero handle and pass for a closed format, so every file
    // must exist before the checks start.
    ASSERT_TRUE(testutil::makeAudio(wav, "sine=duration=1"));
    ASSERT_TRUE(testutil::makeAudio(mp3, "sine=duration=1", {"-c:a", "libmp3lame"}));
    for (const Case& c : cases)
        ASSERT_TRUE(testutil::makeAudio(dir.filePath(c.file), "sine=duration=1", c.args)) << c.file;

    // Nothing loaded yet: only the built-in formats open.
    for (const QString& builtIn : {wav, mp3}) {
        const HSTREAM h = openStream(builtIn);
        EXPECT_NE(h, 0u) << builtIn.toStdString();
        BASS_StreamFree(h);
    }
    // Holds only if nothing earlier in this process has loaded one of these plug-ins.
    for (const Case& c : cases) {
        EXPECT_EQ(openStream(dir.filePath(c.file)), 0u) << c.file;
        // Read straight after the failed open, before another BASS call can replace the code. It
        // tells an unrecognised format from, say, a missing file.
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM) << c.file;
    }
    // An unknown name and the OptimFROG name enable nothing.
    EXPECT_EQ(BASS_PluginLoad("bass_nosuch.dll", 0), 0u);
    EXPECT_GT(BASS_ErrorGetCode(), 0);
    EXPECT_NE(BASS_PluginLoad("bass_ofr.dll", 0), 0u);
    for (const Case& c : cases)
        EXPECT_EQ(openStream(dir.filePath(c.file)), 0u) << c.file;

    // Each plug-in opens its own format and no other one.
    for (qsizetype i = 0; i < cases.size(); ++i) {
        // Plug-ins are not freed between passes, so pass i runs with cases 0 to i loaded.
        const HPLUGIN plugin = BASS_PluginLoad(cases[i].plugin, 0);
        ASSERT_NE(plugin, 0u) << cases[i].plugin;
        EXPECT_EQ(BASS_PluginLoad(cases[i].plugin, 0), plugin) << "loading twice gives the same handle";
        const HSTREAM h = openStream(dir.filePath(cases[i].file));
        // Stops here on failure, as info would otherwise be read without having been filled.
        ASSERT_NE(h, 0u) << cases[i].file;
        BASS_CHANNELINFO info;
        BASS_ChannelGetInfo(h, &info);
        EXPECT_EQ(info.plugin, plugin);
        BASS_StreamFree(h);
        // Earlier formats stay open by now, so only later ones are tried: nine after the first
        // plug-in, none after the tenth.
        for (qsizetype j = i + 1; j < cases.size(); ++j)
            EXPECT_EQ(openStream(dir.filePath(cases[j].file)), 0u) << cases[j].file << " after " << cases[i].plugin;
    }
}

} // namespace
