#include "utils/preferences.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kovra::Preferences;

// Keys announced by changed(), in order.
struct ChangeLog
{
    QStringList keys;
    explicit ChangeLog(Preferences &prefs)
    {
        QObject::connect(&prefs, &Preferences::changed, &guard, [this](const QString &key) { keys << key; });
    }
    QObject guard;
};

class PreferencesTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("preferences.ini")); }
};

TEST_F(PreferencesTest, EveryTypeRoundTripsThroughTheFile)
{
    const QStringList list{QStringLiteral("alpha"), QStringLiteral("bêta, gamma"), QString(),
                           QStringLiteral("@delta")};
    const QStringList single{QStringLiteral("seul")};
    const QByteArray bytes("\x00\x01\xff=;\n", 6);
    {
        Preferences prefs(path());
        prefs.setString(QStringLiteral("themeMode"), QStringLiteral("sombre ; été = \"oui\""));
        prefs.setBool(QStringLiteral("vrai"), true);
        prefs.setBool(QStringLiteral("faux"), false);
        prefs.setInt(QStringLiteral("entier"), -42);
        prefs.setInt64(QStringLiteral("grand"), Q_INT64_C(9007199254740993));
        prefs.setDouble(QStringLiteral("réel"), 0.1 + 0.2);
        prefs.setStringList(QStringLiteral("liste"), list);
        prefs.setStringList(QStringLiteral("singleton"), single);
        prefs.setStringList(QStringLiteral("vide"), {});
        prefs.setBytes(QStringLiteral("octets"), bytes);
        prefs.setString(QStringLiteral("arobase"), QStringLiteral("@Invalid()"));
    }
    Preferences reloaded(path());
    EXPECT_EQ(reloaded.getString(QStringLiteral("themeMode")), QStringLiteral("sombre ; été = \"oui\""));
    EXPECT_TRUE(reloaded.getBool(QStringLiteral("vrai")));
    EXPECT_FALSE(reloaded.getBool(QStringLiteral("faux"), true));
    EXPECT_EQ(reloaded.getInt(QStringLiteral("entier")), -42);
    EXPECT_EQ(reloaded.getInt64(QStringLiteral("grand")), Q_INT64_C(9007199254740993));
    EXPECT_EQ(reloaded.getDouble(QStringLiteral("réel")), 0.1 + 0.2);
    EXPECT_EQ(reloaded.getStringList(QStringLiteral("liste")), list);
    EXPECT_EQ(reloaded.getStringList(QStringLiteral("singleton")), single);
    EXPECT_TRUE(reloaded.contains(QStringLiteral("vide")));
    EXPECT_EQ(reloaded.getStringList(QStringLiteral("vide"), {QStringLiteral("défaut")}), QStringList());
    EXPECT_EQ(reloaded.getBytes(QStringLiteral("octets")), bytes);
    EXPECT_EQ(reloaded.getString(QStringLiteral("arobase")), QStringLiteral("@Invalid()"));
}

TEST_F(PreferencesTest, MissingOrUnreadableValuesGiveTheFallback)
{
    Preferences prefs(path());
    prefs.setString(QStringLiteral("texte"), QStringLiteral("pas un nombre"));
    EXPECT_EQ(prefs.getString(QStringLiteral("absent"), QStringLiteral("défaut")), QStringLiteral("défaut"));
    EXPECT_TRUE(prefs.getBool(QStringLiteral("absent"), true));
    EXPECT_EQ(prefs.getInt(QStringLiteral("texte"), 7), 7);
    EXPECT_EQ(prefs.getInt64(QStringLiteral("absent"), 8), 8);
    EXPECT_EQ(prefs.getDouble(QStringLiteral("texte"), 1.5), 1.5);
    EXPECT_EQ(prefs.getStringList(QStringLiteral("absent"), {QStringLiteral("x")}), QStringList{QStringLiteral("x")});
    EXPECT_EQ(prefs.getBytes(QStringLiteral("absent"), "z"), QByteArray("z"));
    EXPECT_FALSE(prefs.contains(QStringLiteral("absent")));
}

TEST_F(PreferencesTest, FreeTextKeysStayFlatAndExact)
{
    const QStringList keys{QStringLiteral("memoire_callable_a/b"), QStringLiteral("dos\\slash"),
                           QStringLiteral("pour%25cent"), QStringLiteral("%2F"), QStringLiteral("Espace et accent é"),
                           QStringLiteral("a"), QStringLiteral("A")};
    {
        Preferences prefs(path());
        for (const QString &key : keys)
            prefs.setString(key, QStringLiteral("valeur de ") + key);
    }
    Preferences reloaded(path());
    QStringList stored = reloaded.keys();
    stored.sort();
    QStringList expected = keys;
    expected.sort();
    EXPECT_EQ(stored, expected);
    for (const QString &key : keys)
        EXPECT_EQ(reloaded.getString(key), QStringLiteral("valeur de ") + key) << key.toStdString();
    // A key with a slash is not a group: the part before it holds nothing.
    EXPECT_FALSE(reloaded.contains(QStringLiteral("memoire_callable_a")));
}

TEST_F(PreferencesTest, RemoveByPrefixTakesOnlyMatchingKeys)
{
    Preferences prefs(path());
    for (const char *key : {"memoire_callable_x", "memoire_callable_y/z", "memoire_autre", "themeMode"})
        prefs.setInt(QString::fromUtf8(key), 1);
    ChangeLog changes(prefs);
    EXPECT_EQ(prefs.removeByPrefix(QStringLiteral("memoire_callable_")), 2);
    changes.keys.sort();
    EXPECT_EQ(changes.keys, (QStringList{QStringLiteral("memoire_callable_x"), QStringLiteral("memoire_callable_y/z")}));
    prefs.sync();

    Preferences reloaded(path());
    QStringList left = reloaded.keys();
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("memoire_autre"), QStringLiteral("themeMode")}));
}

TEST_F(PreferencesTest, ChangedIsEmittedForSetsAndRealRemovals)
{
    Preferences prefs(path());
    ChangeLog changes(prefs);
    prefs.setString(QStringLiteral("themeMode"), QStringLiteral("clair"));
    prefs.setBool(QStringLiteral("son"), true);
    prefs.setBool(QStringLiteral("son"), true);
    prefs.remove(QStringLiteral("son"));
    prefs.remove(QStringLiteral("jamais écrit"));
    EXPECT_EQ(changes.keys, (QStringList{QStringLiteral("themeMode"), QStringLiteral("son"), QStringLiteral("son"),
                                         QStringLiteral("son")}));
    EXPECT_FALSE(prefs.contains(QStringLiteral("son")));
}

TEST_F(PreferencesTest, SyncWritesAnIniFileOtherReadersSee)
{
    Preferences prefs(path());
    prefs.setInt(QStringLiteral("volume"), 5);
    prefs.sync();
    QSettings raw(path(), QSettings::IniFormat);
    EXPECT_EQ(raw.value(QStringLiteral("volume")).toInt(), 5);
}

TEST_F(PreferencesTest, InstanceFollowsUseFileAndKeepsItsListeners)
{
    const QString other = dir.filePath(QStringLiteral("autre.ini"));
    Preferences &prefs = Preferences::instance();
    ChangeLog changes(prefs);

    Preferences::useFile(path());
    EXPECT_EQ(prefs.filePath(), path());
    prefs.setString(QStringLiteral("themeMode"), QStringLiteral("sombre"));

    Preferences::useFile(other);
    EXPECT_FALSE(prefs.contains(QStringLiteral("themeMode")));
    prefs.setString(QStringLiteral("themeMode"), QStringLiteral("clair"));

    Preferences::useFile(path());
    EXPECT_EQ(prefs.getString(QStringLiteral("themeMode")), QStringLiteral("sombre"));
    EXPECT_EQ(changes.keys.size(), 2);

    Preferences::useFile(QString());
    EXPECT_EQ(prefs.filePath(), Preferences::defaultFilePath());
    EXPECT_EQ(Preferences(other).getString(QStringLiteral("themeMode")), QStringLiteral("clair"));
}

} // namespace
