#include "services/diag_micro.h"

#include "platform/plugins/micro/micro_boucle.h"
#include "utils/log.h"

#include <QCoroTimer>
#include <QStringList>
#include <chrono>
#include <memory>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("DIAG MICRO");

QString nombre(const std::optional<double> &v, const QString &absent)
{
    return v ? QString::number(*v, 'g', 6) : absent;
}

QString ligneMicros(const QList<EntreeAudio> &entrees)
{
    QStringList parts;
    for (const EntreeAudio &e : entrees)
        parts << e.libelle + QStringLiteral(" [") + e.id + QLatin1Char(']');
    return QStringLiteral("micros : ") + parts.join(QStringLiteral(" ; "));
}

ResultatTestMicro resultatDe(QStringList lignes, const MesureMicro &m)
{
    QStringList activees;
    for (bool a : m.activees)
        activees << (a ? QStringLiteral("true") : QStringLiteral("false"));
    lignes << QStringLiteral("pistes audio : %1 (activée : %2)").arg(m.pistes).arg(activees.join(QLatin1Char(',')));
    lignes << QStringLiteral("boucle locale : ") + m.boucle;
    lignes << QStringLiteral("octets envoyés : %1 · énergie captée : %2 · niveau reçu : %3")
                  .arg(m.octetsEnvoyes)
                  .arg(nombre(m.energie, QStringLiteral("non mesurée")), nombre(m.niveauRecu, QStringLiteral("non mesuré")));
    ResultatTestMicro r;
    r.detail = lignes.join(QLatin1Char('\n'));
    r.energie = m.energie;
    r.niveauRecu = m.niveauRecu;
    r.octetsEnvoyes = m.octetsEnvoyes;
    r.ok = m.octetsEnvoyes > 0 && (!m.energie || *m.energie > 0) && (!m.niveauRecu || *m.niveauRecu > 0);
    return r;
}

ResultatTestMicro echec(QStringList lignes, const QString &erreur)
{
    lignes << QStringLiteral("ÉCHEC : ") + erreur;
    ResultatTestMicro r;
    r.detail = lignes.join(QLatin1Char('\n'));
    return r;
}

QCoro::Task<ResultatTestMicro> pret(ResultatTestMicro r)
{
    co_return r;
}

QCoro::Task<void> rien()
{
    co_return;
}

QCoro::Task<ResultatTestMicro> mesurerEtRapporter(QStringList lignes, QCoro::Task<MesureMicro> mesure)
{
    QString erreur;
    try {
        co_return resultatDe(lignes, co_await std::move(mesure));
    } catch (const std::exception &e) {
        erreur = QString::fromUtf8(e.what());
    } catch (...) {
        erreur = QStringLiteral("erreur inconnue");
    }
    co_return echec(lignes, erreur);
}

void journaliser(const QString &libelle, const ResultatTestMicro &r)
{
    log::line(kTag, libelle + (r.ok ? QStringLiteral(" → OK") : QStringLiteral(" → ÉCHEC")) + QLatin1Char('\n') +
                        r.detail);
}

QVariantMap contraintesDAppel()
{
    return QVariantMap{{QStringLiteral("echoCancellation"), true},
                       {QStringLiteral("noiseSuppression"), true},
                       {QStringLiteral("autoGainControl"), true}};
}

QCoro::Task<void> deuxTests(MicroBoucle *micro, std::shared_ptr<MicroBoucle> systeme, DiagMicroTimings timings)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(timings.attenteMs));
    MicroBoucle &m = micro ? *micro : *systeme;
    journaliser(QStringLiteral("contraintes de l'appel"), co_await testerMicro(contraintesDAppel(), m, timings.mesureMs));
    journaliser(QStringLiteral("audio: true"), co_await testerMicro({}, m, timings.mesureMs));
}

} // namespace

QCoro::Task<ResultatTestMicro> testerMicro(QVariantMap contraintes, MicroBoucle &micro, int mesureMs)
{
    QStringList lignes;
    try {
        lignes << ligneMicros(micro.entrees());
        if (!contraintes.isEmpty()) {
            QStringList demandees;
            for (auto it = contraintes.cbegin(); it != contraintes.cend(); ++it)
                demandees << it.key() + QLatin1Char('=') + it.value().toString();
            lignes << QStringLiteral("contraintes demandées : ") + demandees.join(QStringLiteral(", "));
        }
        return mesurerEtRapporter(lignes, micro.mesurer(std::move(contraintes), mesureMs));
    } catch (const std::exception &e) {
        return pret(echec(lignes, QString::fromUtf8(e.what())));
    }
}

QCoro::Task<void> diagMicroAuLancement(bool demande, MicroBoucle *micro, DiagMicroTimings timings)
{
    if (!demande)
        return rien();
    std::shared_ptr<MicroBoucle> systeme;
    if (!micro)
        systeme = MicroBoucle::systeme();
    return deuxTests(micro, std::move(systeme), timings);
}

} // namespace kovra
