// Where the window opens again: the remembered rectangle is kept on a screen it fits, moved onto
// the screen it overlaps most (or the primary) when it does not, and never made smaller than the
// window's minimum; the store keeps the rectangle and the maximised state under their names.
#include "app/WindowGeometry.h"
#include "settings/Register.h"
#include "settings/SettingsStore.h"
#include "settings/WindowPlacement.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using sw::app::restoredGeometry;

TEST(WindowGeometry, RememberedRectangleComesBackOnAScreenWhereItFits)
{
    const QRect primary(0, 0, 1366, 740);      // a 1366 x 768 screen under a 28-pixel panel
    const QRect right(1366, 0, 1920, 1080);    // a second screen to its right
    const QSize minimum(728, 498);
    struct Case {
        const char* what;
        QRect stored;
        QList<QRect> screens;
        std::optional<QRect> expected;
    };
    const Case cases[] = {
        {"fits the primary", {100, 50, 900, 600}, {primary, right}, QRect(100, 50, 900, 600)},
        {"fits the second screen", {1500, 100, 1200, 900}, {primary, right}, QRect(1500, 100, 1200, 900)},
        {"second screen gone: onto the primary, shrunk", {1500, 100, 1200, 900}, {primary},
         QRect(166, 0, 1200, 740)},
        {"straddles two screens: onto the one it overlaps most", {1200, 100, 800, 600}, {primary, right},
         QRect(1366, 100, 800, 600)},
        {"below every screen: onto the primary", {40, 3000, 800, 600}, {primary, right}, QRect(40, 140, 800, 600)},
        {"smaller than the minimum: grown", {10, 10, 300, 200}, {primary}, QRect(10, 10, 728, 498)},
        {"larger than the screen: the screen's size", {0, 0, 3000, 2000}, {primary}, QRect(0, 0, 1366, 740)},
        {"a screen smaller than the minimum: the minimum at its corner", {0, 0, 800, 600}, {QRect(0, 0, 640, 480)},
         QRect(0, 0, 728, 498)},
        {"nothing stored", QRect(), {primary}, std::nullopt},
        {"no screen", {0, 0, 800, 600}, {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(restoredGeometry(c.stored, c.screens, minimum), c.expected) << c.what;
}

TEST(WindowGeometry, StoreKeepsRectangleAndMaximisedStateAndRefusesDamagedValues)
{
    QTemporaryDir dir;
    const sw::settings::CRegister reg(dir.filePath(QStringLiteral("store.ini")));
    EXPECT_FALSE(sw::settings::LoadWindowPlacement(reg).normal.isValid());

    sw::settings::SaveWindowPlacement(reg, {QRect(-20, 35, 1024, 700), true});
    const sw::settings::WindowPlacement back = sw::settings::LoadWindowPlacement(reg);
    EXPECT_EQ(back.normal, QRect(-20, 35, 1024, 700));
    EXPECT_TRUE(back.maximised);
    const QString section = QString::fromLatin1(sw::settings::kSettingsSection);
    EXPECT_EQ(reg.REGGetSetting(sw::settings::RegRoot::LocalMachine, section, QStringLiteral("WindowWidth"), {}),
              QStringLiteral("1024"));

    // A value that is not a whole number, or a size that is not positive, stores no rectangle.
    const std::pair<const char*, const char*> damaged[] = {
        {"WindowLeft", "left"}, {"WindowHeight", "0"}, {"WindowWidth", "-5"}, {"WindowTop", ""}};
    for (const auto& [name, value] : damaged) {
        sw::settings::SaveWindowPlacement(reg, {QRect(10, 10, 800, 600), false});
        reg.REGSaveSetting(sw::settings::RegRoot::LocalMachine, section, QString::fromLatin1(name),
                           QString::fromLatin1(value));
        EXPECT_FALSE(sw::settings::LoadWindowPlacement(reg).normal.isValid()) << name << "=" << value;
    }
}

} // namespace
