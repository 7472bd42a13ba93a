// The microphone diagnosis at launch, on a stand-in microphone: the report
// lines, the verdict, a machine without a microphone, and the flag that
// keeps every device closed.
#include "platform/plugins/micro/micro_boucle.h"
#include "services/diag_micro.h"
#include "support/test_support.h"
#include "utils/log.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace kovra;
using kovra::test::await;

namespace {

class MicroFactice : public MicroBoucle
{
public:
    QList<EntreeAudio> micros;
    std::optional<MesureMicro> mesure; // none: the input cannot be opened
    int ouvertures = 0;
    QList<QVariantMap> contraintes;

    QList<EntreeAudio> entrees() override { return micros; }
    QCoro::Task<MesureMicro> mesurer(QVariantMap c, int) override
    {
        ++ouvertures;
        contraintes.append(c);
        if (!mesure)
            throw std::runtime_error("aucun microphone n'est branché sur cet ordinateur");
        return pret(*mesure);
    }

private:
    static QCoro::Task<MesureMicro> pret(MesureMicro m) { co_return m; }
};

MesureMicro mesure(qint64 octets, std::optional<double> energie, std::optional<double> niveau)
{
    MesureMicro m;
    m.pistes = 1;
    m.activees = {true};
    m.boucle = QStringLiteral("UDP 127.0.0.1:1 → 127.0.0.1:2");
    m.octetsEnvoyes = octets;
    m.energie = energie;
    m.niveauRecu = niveau;
    return m;
}

TEST(DiagMicro, TheVerdictFollowsBytesSentAndMeasuredEnergies)
{
    struct Cas
    {
        const char *nom;
        MesureMicro m;
        bool ok;
    };
    const Cas cas[] = {
        {"sound sent and received", mesure(64000, 0.8, 0.7), true},
        {"no measures but bytes", mesure(64000, std::nullopt, std::nullopt), true},
        {"bytes but silent source", mesure(64000, 0.0, 0.5), false},
        {"nothing arrived", mesure(64000, 0.8, 0.0), false},
        {"nothing sent", mesure(0, std::nullopt, std::nullopt), false},
    };
    for (const Cas &c : cas) {
        MicroFactice micro;
        micro.micros = {{QStringLiteral("Micro USB"), QStringLiteral("usb-1")}, {QStringLiteral("Interne"), QStringLiteral("int")}};
        micro.mesure = c.m;
        const ResultatTestMicro r = await(testerMicro({}, micro, 0));
        EXPECT_EQ(r.ok, c.ok) << c.nom;
        EXPECT_EQ(r.octetsEnvoyes, c.m.octetsEnvoyes) << c.nom;
        EXPECT_TRUE(r.detail.startsWith(QStringLiteral("micros : Micro USB [usb-1] ; Interne [int]\n"))) << c.nom;
        EXPECT_TRUE(r.detail.contains(QStringLiteral("pistes audio : 1 (activée : true)"))) << c.nom;
    }
    MicroFactice micro;
    micro.mesure = mesure(10, std::nullopt, std::nullopt);
    EXPECT_TRUE(await(testerMicro({}, micro, 0)).detail.endsWith(
        QStringLiteral("octets envoyés : 10 · énergie captée : non mesurée · niveau reçu : non mesuré")));
}

TEST(DiagMicro, WithoutAMicrophoneTheReportEndsWithAFrenchFailure)
{
    MicroFactice micro;
    const ResultatTestMicro r = await(testerMicro({}, micro, 0));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.octetsEnvoyes, 0);
    EXPECT_FALSE(r.energie);
    EXPECT_TRUE(r.detail.endsWith(QStringLiteral("ÉCHEC : aucun microphone n'est branché sur cet ordinateur")))
        << r.detail.toStdString();
}

TEST(DiagMicro, AtLaunchTwoTestsAreLoggedOnlyWhenAsked)
{
    QStringList journal;
    const int sink = log::addSink([&](const QString &l) {
        if (l.startsWith(QLatin1String("[DIAG MICRO]")))
            journal.append(l);
    });
    MicroFactice micro;
    await(diagMicroAuLancement(false, &micro, {0, 0}));
    EXPECT_EQ(micro.ouvertures, 0);
    EXPECT_TRUE(journal.isEmpty());

    micro.mesure = mesure(64000, 0.8, 0.7);
    await(diagMicroAuLancement(true, &micro, {0, 0}));
    log::removeSink(sink);
    ASSERT_EQ(journal.size(), 2);
    EXPECT_TRUE(journal[0].startsWith(QStringLiteral("[DIAG MICRO] contraintes de l'appel → OK\n")));
    EXPECT_TRUE(journal[1].startsWith(QStringLiteral("[DIAG MICRO] audio: true → OK\n")));
    ASSERT_EQ(micro.contraintes.size(), 2);
    EXPECT_EQ(micro.contraintes[0].value("echoCancellation"), true);
    EXPECT_TRUE(micro.contraintes[1].isEmpty());
}

TEST(DiagMicro, TheSystemsMicrophoneNeverFailsTheCaller)
{
    // Whatever this machine has (often no microphone at all), a report comes back.
    std::unique_ptr<MicroBoucle> systeme = MicroBoucle::systeme();
    const ResultatTestMicro r = await(testerMicro({}, *systeme, 200));
    EXPECT_TRUE(r.detail.startsWith(QStringLiteral("micros : "))) << r.detail.toStdString();
    if (systeme->entrees().isEmpty()) {
        EXPECT_FALSE(r.ok);
    }
}

} // namespace
